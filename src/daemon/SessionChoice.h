// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "registrations/LoginIdentity.h"
#include "registrations/Result.h"
#include "registrations/SessionFile.h"

#include <ctime>
#include <string>

// Which session a started program finds: the daemon's own environment or the variables handed
// over in the store. A login that starts the daemon with its display (a new login's --replace)
// wins over what an earlier one handed over; a handed-over display is used only while the login
// that wrote it lives, so that a later server on the same display number is never taken for it.
class SessionChoice {
public:
    // What is known of the handed-over file.
    enum class File { Absent, Lives, Unknown, Ended };
    enum class Source { Handed, Own };

    // The rule: a living login's file written since the daemon started wins; then the daemon's
    // own display; then a file that cannot be shown to have ended (one of format 1, or one
    // whose writer recorded no login and no socket), as the only display there is.
    static Source Pick(File file, bool writtenSinceStart, bool ownDisplay);

    struct Choice {
        Source source = Source::Own;
        SessionFile::Variables variables; // what replaces the daemon's own, when Handed
        std::string why;                  // for the log: why this one
    };
    static Choice For(const SessionFile::Handed& handed, const timespec& daemonStart,
                      bool ownDisplay,
                      const LoginIdentity::Places& places = LoginIdentity::System());
    // Whether the daemon's environment names a display.
    static bool OwnDisplay();
    // The real time on the coarse clock that file times are taken from.
    static timespec Now();
};
