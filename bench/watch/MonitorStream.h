// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <pulse/pulseaudio.h>

// The default sink's monitor as a libpulse record stream of 16-bit stereo at 44100 Hz in short
// fragments, on a threaded main loop. Each fragment is handed over with the wall-clock instant
// at which the sink played its first frame; frame k of it played k / 44100 s later.
//
// How that instant is known: the server answers a timing query every so often (automatic
// timing updates), stamped with the wall-clock time at which it was current. For a record stream
// pa_stream_get_latency, without interpolation, is then the age at that time of the frame at the
// read index, the first one pa_stream_peek returns next (libpulse moves the read index on with
// each drop); for a monitor the server takes the sink's own latency off it, so the age counts
// from the moment the sink plays the frame, not from when it mixed it ahead. The instant is the
// answer's time less that age, however late the fragment arrives. For its first half second or
// so the stream's timing is off by hundreds of milliseconds; Open returns once it is not.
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

    // False when the server refuses any step, or its timing does not settle.
    bool Open();
    // Fragments read since Open more than 20 ms after they were played: the watch was kept from
    // running, or the server's timing went wrong.
    long Late() const;

private:
    static void Signal(void* loop);
    static void OnContext(pa_context*, void* loop) { Signal(loop); }
    static void OnStream(pa_stream*, void* loop) { Signal(loop); }
    static void OnReadable(pa_stream* stream, size_t bytes, void* self);
    bool Connect();
    bool Record();
    bool AwaitSettled();
    void Read();
    std::optional<qint64> FirstFrameUs() const;

    const Sink sink;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    int placedInRow = 0;       // on the loop's thread
    std::atomic<long> late{0}; // written there, read anywhere
};
