// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "XmlDocument.h"

struct Settings;

// "settings.xml": one empty `Settings` element with five attributes. On a failed load the record
// keeps the values it had. Both return whether the file was read or written; after a failure,
// document.LoadProblem() or document.SaveError() says why, as for the alarm file.
bool LoadSettings(XmlDocument& document, const QString& path, Settings& settings);
bool SaveSettings(XmlDocument& document, const QString& path, const Settings& settings);
