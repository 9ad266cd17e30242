// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <variant>

class DateTime;
class QAbstractButton;
class QAbstractSlider;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;
class QWidget;

// A dialog's fields and the controls that show them, in order. Show() writes every field into its
// control; Take() reads them back in the same order and applies the checks. A handler that
// changes fields takes first, changes them and shows again, so nothing typed is lost.
class DataExchange {
public:
    explicit DataExchange(QWidget* dialog); // the owner of the number message

    // maxTyped > 0 limits typing, set when shown; a longer text is still shown and taken in full.
    void Text(QLineEdit* edit, QString* field, int maxTyped = 0);
    void Text(QPlainTextEdit* edit, QString* field);
    void Text(QLabel* label, QString* field);
    // The text as a decimal integer; a text that holds no number fails Take().
    void Integer(QLineEdit* edit, qint32* field, int maxTyped = 0);
    // The time of day only; the field keeps its date.
    void TimeOfDay(QTimeEdit* edit, DateTime* field);
    // The index of the selected item, -1 for none.
    void Index(QComboBox* box, qint32* field);
    // An editable combo box's text. Show() selects the first item that begins with the field,
    // ignoring case, and puts the field itself into the edit when no item does.
    void ComboText(QComboBox* box, QString* field);
    // 1 ticked, 0 not; any non-zero field shows ticked.
    void Check(QAbstractButton* box, qint32* field);
    void Position(QAbstractSlider* slider, qint32* field);

    void Show() const;
    // False at the first control whose check fails: the user has been told, the focus is on that
    // control, and the fields after it are untouched.
    bool Take() const;

private:
    enum class Kind {
        LineText,
        PlainText,
        LabelText,
        Integer,
        TimeOfDay,
        Index,
        ComboText,
        Check,
        Position
    };
    using Field = std::variant<QString*, qint32*, DateTime*>;
    struct Entry {
        QWidget* widget;
        Field field;
        Kind kind;
        int maxTyped;
    };

    void Add(QWidget* widget, Field field, Kind kind, int maxTyped = 0);
    static void ShowEntry(const Entry& entry);
    bool TakeEntry(const Entry& entry) const;
    bool TakeInteger(QLineEdit* edit, qint32* field) const;

    QWidget* dialog;
    QList<Entry> entries;
};
