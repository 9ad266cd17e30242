// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WaveFile.h"

#include <QtGlobal>
#include <functional>

struct pa_context;
struct pa_server_info;
struct pa_stream;
struct pa_threaded_mainloop;

// One wave file at a time, looped, into the sound server's default sink over a connection of its
// own. libpulse's threaded main loop feeds the stream from memory, so a busy caller thread never
// lets the short buffer run dry. A stream opened corked is connected and filled, and starts within
// the sink's own latency when Start uncorks it. Every method is called from one thread, which
// takes the loop's lock; the loop's callbacks run under the same lock. onRefused(serial) runs on
// either thread, under the lock, when the server refuses the stream of that serial while the
// connection holds: it must only hand the news on.
class PulsePlayback {
public:
    static constexpr int LatencyMs = 20;

    explicit PulsePlayback(std::function<void(quint64 serial)> onRefused);
    ~PulsePlayback();
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;

    // Replaces any stream; connects first where no connection holds. level: 0.0 to 1.0, linear.
    // Returns the serial that names the new stream.
    quint64 Open(const WaveFile& wave, bool corked, double level);
    // Uncorks the stream opened, or has it uncorked as soon as it is made.
    void Start();
    // The stream goes from the server, and its sound at once; the connection stays for the next.
    void Close();
    void SetLevel(double level);
    // Waits at most timeoutMs for the connection: whether the server answered and has a sink.
    bool HasOutput(int timeoutMs);
    bool IsPlaying() const;

private:
    class Locked;

    void Connect();
    void DropContext();
    void MakeStream();
    void DropStream();
    void Uncork();
    void ApplyLevel();
    void Feed(size_t bytes);
    void Refuse();
    bool ContextReady() const;

    static void OnContextState(pa_context* context, void* self);
    static void OnServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWritable(pa_stream* stream, size_t bytes, void* self);

    const std::function<void(quint64)> onRefused;
    pa_threaded_mainloop* const loop;
    // All below only under the loop's lock.
    pa_context* context = nullptr;
    bool serverKnown = false; // the server's answer, or the connection's end, is in
    bool hasSink = false;
    pa_stream* stream = nullptr;
    bool streamWanted = false; // made once the connection is ready
    quint64 serial = 0;
    QByteArray samples;
    pa_sample_spec format{};
    pa_channel_map channels{};
    qsizetype position = 0; // of the next byte to write, in samples
    bool corked = false;    // as the caller wants it
    double level = 1.0;
    double streamLevel = 1.0; // what the server was last told
};
