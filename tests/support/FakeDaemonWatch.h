// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DaemonWatch.h"

// A daemon that is asked to keep running and says whatever problem the test sets.
class FakeDaemonWatch : public DaemonWatch {
public:
    void KeepRunning() override { ++starts; }
    QString Problem() const override { return problem; }

    void SetProblem(const QString& text) {
        problem = text;
        emit ProblemChanged();
    }

    int starts = 0;

private:
    QString problem;
};
