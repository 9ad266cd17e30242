// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ReminderDialog.h"

#include <QStringList>
#include <functional>

// A reminder that ends as the test says, after running `duringRing` as if the user took time.
class FakeReminderDialog : public ReminderDialog {
public:
    FakeReminderDialog(int result, int snoozeIndex, std::function<void()> duringRing)
        : result(result), snoozeIndex(snoozeIndex), duringRing(std::move(duringRing)) {}

    void SetAlarm(const QString& name, const QString& text, const QString& file) override {
        shown = {name, text, file};
    }
    void SetDue(const DateTime& when) override { due = when; }
    void SetNotSaved(const QString& problem) override { notSaved = problem; }
    void TellNotSaved(const QString& message) override {
        if (whenTold)
            whenTold(message);
    }
    int Run() override {
        if (duringRing)
            duringRing();
        return result;
    }
    int SnoozeIndex() const override { return snoozeIndex; }

    QStringList shown;                  // name, text and file, as set
    DateTime due = DateTime::Invalid(); // invalid: never set
    QString notSaved;
    std::function<void(const QString&)> whenTold;
    int result;
    int snoozeIndex;
    std::function<void()> duringRing;
};
