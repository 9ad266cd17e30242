// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Writes a steady sine tone as a 16-bit stereo PCM .wav file, 44100 Hz.
bool WriteToneFile(const QString& path, int hz = 440, int milliseconds = 500,
                   double amplitude = 0.5);
