// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QPointer>

// A combo box that a screen reader names by what it chooses (its accessible name, else its
// label), not by the item it shows, which Qt's own interface gives as its name on Linux. The item
// stays its value. A note shown beside it, such as a warning about its text, is tied to it.
class NamedComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit NamedComboBox(QWidget* parent = nullptr);

    // The note tells about this box's text while it is visible.
    void SetNote(QWidget* widget) { note = widget; }
    QWidget* Note() const { return note; }

private:
    QPointer<QWidget> note;
};
