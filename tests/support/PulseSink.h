// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringList>
#include <optional>

// The sound server's default sink as a user sees it from outside, through pactl. Every call
// fails soft (an empty result) without a server.
class PulseSink {
public:
    static bool ServerAnswers();
    static bool SetVolumePercent(int percent);
    static bool SetMuted(bool muted);
    static std::optional<int> VolumePercent(); // of the first channel
    static std::optional<bool> Muted();

private:
    static std::optional<QByteArray> Pactl(const QStringList& arguments);
};
