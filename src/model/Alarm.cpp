// SPDX-License-Identifier: GPL-3.0-or-later
#include "Alarm.h"

#include "SoundFolder.h"
#include "SystemClock.h"

// Gives a new alarm its starting time and sound file, from the system clock unless another clock
// is passed.
Alarm::Alarm() : Alarm(SystemClock::Instance()) {}

// One minute ahead, so 23:59 gives 00:00; the changed date does not matter, as only the time of
// day is used.
Alarm::Alarm(const Clock& clock)
    : time(clock.Now().AddSpan(0, 0, 1, 0)), file(SoundFolder::DefaultFile()) {}
