// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <pulse/pulseaudio.h>

// The default sink's monitor as a libpulse record stream of 16-bit stereo at 44100 Hz in short
// fragments, on a threaded main loop. Each fragment is handed over with the wall-clock instant
// at which the sink played its first frame; frame k of it played k / 44100 s later.
//
// How that instant is known: the stream interpolates the server's timing, and for a record
// stream pa_stream_get_latency is the age of the frame at the read index, the first one that
// pa_stream_peek returns next; for a monitor the server takes the sink's own latency off it, so
// the age is counted from the moment the sink plays the frame, not from when it mixed it ahead.
// The instant is then the wall clock at the peek less that age, whenever the fragment arrives.
class MonitorStream {
public:
    static constexpr int Rate = 44100;
    static constexpr int Channels = 2;
    // frames, frameCount of them; firstUs: microseconds since the epoch; arrivedUs: when read.
    using Sink = std::function<void(const int16_t* frames, size_t frameCount, qint64 firstUs,
                                    qint64 arrivedUs)>;

    explicit MonitorStream(Sink sink);
    ~MonitorStream();
    MonitorStream(const MonitorStream&) = delete;
    MonitorStream& operator=(const MonitorStream&) = delete;

    // False when the server refuses any step.
    bool Open();

private:
    static void Signal(void* loop);
    static void OnContext(pa_context*, void* loop) { Signal(loop); }
    static void OnStream(pa_stream*, void* loop) { Signal(loop); }
    static void OnReadable(pa_stream* stream, size_t bytes, void* self);
    bool Connect();
    bool Record();
    void Read();

    const Sink sink;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
};
