// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "XmlDocument.h"

class AlarmTable;
class Clock;

// "alarms.xml": an `Alarms` element holding one empty `Alarm` element per alarm, in table order.
// Loading clears the table first, so any failure leaves it empty; absent attributes take the
// values of a new alarm made by `clock`. Both return whether the file was read or written.
bool LoadAlarms(XmlDocument& document, const QString& path, AlarmTable& alarms, const Clock& clock);
bool SaveAlarms(XmlDocument& document, const QString& path, const AlarmTable& alarms);
