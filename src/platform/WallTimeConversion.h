// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DateTime.h"
#include "registrations/WallTime.h"

// The store's local wall-clock fields and the program's DateTime, field for field.
DateTime FromWallTime(const WallTime& time);
// An invalid DateTime gives the zero fields, which the store refuses.
WallTime ToWallTime(const DateTime& time);
