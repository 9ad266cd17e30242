// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "XmlDocument.h"

class AlarmTable;
class Clock;

// "alarms.xml": an `Alarms` element holding one empty `Alarm` element per alarm, in table order.
// Loading clears the table first, so any failure leaves it empty; absent attributes take the
// values of a new alarm made by `clock`. Both return whether the file was read or written. After
// a failed load, document.LoadProblem() tells a first start (no file: an empty list) from a file
// that stands there but could not be read, with the reason to show; such a file must never be
// saved over before it is kept (UnreadableCopy::Keep) or the user has chosen. After a failed
// save, document.SaveError() says why.
bool LoadAlarms(XmlDocument& document, const QString& path, AlarmTable& alarms, const Clock& clock);
bool SaveAlarms(XmlDocument& document, const QString& path, const AlarmTable& alarms);
