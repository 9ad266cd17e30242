// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class DateTime;

// The line by which a late reminder says when it was due: the time of day, and the date too when
// that was another day than now.
class LateNote {
public:
    static QString Text(const DateTime& due, const DateTime& now);
};
