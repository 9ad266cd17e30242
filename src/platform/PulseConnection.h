// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <initializer_list>
#include <optional>
#include <pulse/channelmap.h>
#include <pulse/volume.h>

struct pa_context;
struct pa_mainloop;
struct pa_operation;

// A blocking client of the sound server on a main loop of its own: every call waits for the
// server's answer, at most the time given at construction, so no event loop is needed. A server
// that lets that time pass is given up, so a hung server costs the time once. Calls report
// failure by their result and in the log.
class PulseConnection {
public:
    struct Sink {
        QByteArray name;
        pa_cvolume volume{};
        pa_channel_map map{};
        bool muted = false;
    };

    explicit PulseConnection(int timeoutMs);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    bool IsReady() const;
    // name: a sink's name, or "@DEFAULT_SINK@" for the server's default sink.
    std::optional<Sink> FindSink(const QByteArray& name);
    bool SetSinkMute(const QByteArray& name, bool muted);
    // Volume and mute, asked together.
    bool SetSink(const QByteArray& name, const pa_cvolume& volume, bool muted);

private:
    bool Connect();
    bool Finish(std::initializer_list<pa_operation*> operations);
    template <typename Done> bool RunUntil(Done done);

    int timeoutMs;
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;
};
