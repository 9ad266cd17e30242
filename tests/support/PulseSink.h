// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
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
    // The properties of this process's streams into the server, as `pactl list sink-inputs`
    // prints them ("name = "value""), one map per stream; "Corked" holds "yes" or "no".
    static QList<QMap<QString, QString>> OwnStreams();

private:
    static std::optional<QByteArray> Pactl(const QStringList& arguments);
};
