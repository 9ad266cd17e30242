// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How a tone file stores its samples.
struct ToneFormat {
    int bits = 16;           // 8 (unsigned), 16, 24 or 32
    bool floating = false;   // 32-bit float rather than integer
    int channels = 2;        // each holds the same tone
    int rate = 44100;        // frames a second
    bool bigEndian = false;  // a RIFX file
    bool extensible = false; // the format chunk's extensible form
};

// Writes a steady sine tone as a 16-bit stereo PCM .wav file, 44100 Hz.
bool WriteToneFile(const QString& path, int hz = 440, int milliseconds = 500,
                   double amplitude = 0.5);
// Writes the tone in `format`, followed by silentMs of silence.
bool WriteToneFile(const QString& path, const ToneFormat& format, int hz, int milliseconds,
                   int silentMs, double amplitude = 0.5);
