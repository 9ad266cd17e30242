// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Why the last load of a data file gave nothing. A missing file is a first start; any other
// failure means a file stands there that the program could not read, which must never be
// written over. `reason` is a short Russian text for the user, empty unless Unreadable.
struct ReadProblem {
    enum class Kind { None, Missing, Unreadable };

    Kind kind = Kind::None;
    QString reason;

    static ReadProblem Unreadable(QString reason) { return {Kind::Unreadable, std::move(reason)}; }
    // From the errno of opening or reading the file: ENOENT is Missing, any other Unreadable.
    static ReadProblem FromError(int error);
};
