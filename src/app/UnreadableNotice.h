// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class DateTime;
class XmlDocument;

// What becomes of a data file that stands there but could not be read: it is kept byte for byte
// beside itself, and the program goes on with a new list or the default settings, which may then
// be saved in its place. Where no copy can be made, nothing is saved over it.
struct UnreadableNotice {
    QString message;      // for the user; empty when the file was read or is not there yet
    bool mayWrite = true; // false: the file could be neither read nor kept
    QString copy;         // where it is kept

    // After a load of `path` through `document`; `subject` names the file for the user.
    static UnreadableNotice After(const XmlDocument& document, const QString& path,
                                  const DateTime& now, const QString& subject);
};
