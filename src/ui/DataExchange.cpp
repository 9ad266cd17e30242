// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataExchange.h"

#include "EditInputRule.h"
#include "model/DateTime.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimeEdit>

namespace {
// Moves values between a dialog's fields and its controls by way of a list of entries. Each
// registration method adds one entry: the control, a pointer to the field and a kind, by which
// ShowEntry and TakeEntry choose the casts for both. Show and Take walk the list in the order of
// registration. Neither controls nor fields are owned here, so they must still exist whenever Show
// or Take runs.
void ShowComboText(QComboBox* box, const QString& text) {
    for (int i = 0; i < box->count(); ++i) {
        // An empty text begins every item, so it selects the first one if the box has any.
        if (box->itemText(i).startsWith(text, Qt::CaseInsensitive)) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// Rebuilds the value from its old date and the new time: 5 March 14:20 with 09:30 becomes 5 March
// 09:30. An invalid value has no date to keep, so a default DateTime lends its own.
DateTime WithTimeOfDay(const DateTime& value, QTime time) {
    const QDate date = value.IsValid() ? value.Date() : DateTime().Date();
    return DateTime::FromFields(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                time.second());
}
} // namespace

DataExchange::DataExchange(QWidget* dialog) : dialog(dialog) {}

// The kind must fit both the widget's class and the field's type: the static_casts made later from
// it check nothing.
void DataExchange::Add(QWidget* widget, Field field, Kind kind, int maxTyped) {
    entries.append({widget, field, kind, maxTyped});
}

void DataExchange::Text(QLineEdit* edit, QString* field, int maxTyped) {
    Add(edit, field, Kind::LineText, maxTyped);
}

void DataExchange::Text(QPlainTextEdit* edit, QString* field) {
    Add(edit, field, Kind::PlainText);
}

void DataExchange::Text(QLabel* label, QString* field) {
    Add(label, field, Kind::LabelText);
}

void DataExchange::Integer(QLineEdit* edit, qint32* field, int maxTyped) {
    Add(edit, field, Kind::Integer, maxTyped);
}

void DataExchange::TimeOfDay(QTimeEdit* edit, DateTime* field) {
    Add(edit, field, Kind::TimeOfDay);
}

void DataExchange::Index(QComboBox* box, qint32* field) {
    Add(box, field, Kind::Index);
}

void DataExchange::ComboText(QComboBox* box, QString* field) {
    Add(box, field, Kind::ComboText);
}

void DataExchange::Check(QAbstractButton* box, qint32* field) {
    Add(box, field, Kind::Check);
}

void DataExchange::Position(QAbstractSlider* slider, qint32* field) {
    Add(slider, field, Kind::Position);
}

void DataExchange::Show() const {
    for (const Entry& entry : entries)
        ShowEntry(entry);
}

// Entries before the failing one have already been written to their fields, so after false the
// fields are a mix of new and old.
bool DataExchange::Take() const {
    for (const Entry& entry : entries) {
        if (!TakeEntry(entry))
            return false;
    }
    return true;
}

void DataExchange::ShowEntry(const Entry& entry) {
    // Lambdas, so that std::get runs only in the cases whose field has that type; on another type
    // it throws.
    const auto text = [&] { return *std::get<QString*>(entry.field); };
    const auto number = [&] { return *std::get<qint32*>(entry.field); };
    switch (entry.kind) {
    case Kind::LineText:
    case Kind::Integer: {
        auto* edit = static_cast<QLineEdit*>(entry.widget);
        edit->setText(entry.kind == Kind::Integer ? QString::number(number()) : text());
        // Without a limit no rule is installed from here, and one the edit already has stays as it
        // is.
        if (entry.maxTyped > 0)
            EditInputRule::Of(edit)->SetMaxTyped(entry.maxTyped);
        break;
    }
    case Kind::PlainText:
        static_cast<QPlainTextEdit*>(entry.widget)->setPlainText(text());
        break;
    case Kind::LabelText:
        static_cast<QLabel*>(entry.widget)->setText(text());
        break;
    case Kind::TimeOfDay:
        static_cast<QTimeEdit*>(entry.widget)->setTime(std::get<DateTime*>(entry.field)->Time());
        break;
    case Kind::Index:
        static_cast<QComboBox*>(entry.widget)->setCurrentIndex(number());
        break;
    case Kind::ComboText:
        ShowComboText(static_cast<QComboBox*>(entry.widget), text());
        break;
    case Kind::Check:
        static_cast<QAbstractButton*>(entry.widget)->setChecked(number() != 0);
        break;
    case Kind::Position:
        // The slider bounds the number to its range, so a field outside the range comes back
        // changed by Take.
        static_cast<QAbstractSlider*>(entry.widget)->setValue(number());
        break;
    }
}

bool DataExchange::TakeEntry(const Entry& entry) const {
    // One or both of these are null, depending on the field's type; each case uses only the one
    // its kind was registered with.
    QString* const* text = std::get_if<QString*>(&entry.field);
    qint32* const* number = std::get_if<qint32*>(&entry.field);
    switch (entry.kind) {
    case Kind::LineText:
        **text = static_cast<QLineEdit*>(entry.widget)->text();
        break;
    case Kind::Integer:
        return TakeInteger(static_cast<QLineEdit*>(entry.widget), *number);
    case Kind::PlainText:
        **text = static_cast<QPlainTextEdit*>(entry.widget)->toPlainText();
        break;
    case Kind::LabelText:
        **text = static_cast<QLabel*>(entry.widget)->text();
        break;
    case Kind::TimeOfDay: {
        DateTime* value = std::get<DateTime*>(entry.field);
        *value = WithTimeOfDay(*value, static_cast<QTimeEdit*>(entry.widget)->time());
        break;
    }
    case Kind::Index:
        **number = static_cast<QComboBox*>(entry.widget)->currentIndex();
        break;
    case Kind::ComboText:
        **text = static_cast<QComboBox*>(entry.widget)->currentText();
        break;
    // A field of 5 shows ticked and comes back as 1.
    case Kind::Check:
        **number = static_cast<QAbstractButton*>(entry.widget)->isChecked() ? 1 : 0;
        break;
    case Kind::Position:
        **number = static_cast<QAbstractSlider*>(entry.widget)->value();
        break;
    }
    return true;
}

// Parses into a local and writes the field only on success, so a refused text leaves the old
// number. " 42 " gives 42; an empty text, "12a" or a number beyond 32 bits is refused. No other
// range is checked.
bool DataExchange::TakeInteger(QLineEdit* edit, qint32* field) const {
    bool ok = false;
    const qint32 value = edit->text().trimmed().toInt(&ok, 10);
    if (!ok) {
        QMessageBox::warning(dialog, QCoreApplication::translate("DataExchange", "Ошибка"),
                             QCoreApplication::translate("DataExchange", "Введите целое число."));
        // After the message box has closed, so the focus stays here; with all text selected,
        // typing replaces it.
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    *field = value;
    return true;
}
