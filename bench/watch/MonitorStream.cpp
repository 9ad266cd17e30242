// SPDX-License-Identifier: GPL-3.0-or-later
#include "MonitorStream.h"

#include "EpochClock.h"

#include <chrono>
#include <thread>

namespace {
// 2 ms: the server hands a fragment over as soon as it holds this much, so that what the sink
// played reaches the watch within a few milliseconds.
constexpr uint32_t FragmentBytes = MonitorStream::Rate / 500 * MonitorStream::Channels * 2;
constexpr qint64 FrameCountUs(size_t frames) {
    return qint64(frames) * 1000000 / MonitorStream::Rate;
}
// Each fragment reaches this process within a few milliseconds of its play, unless the process
// is kept from running: one whose last frame would have been played longer ago than this is
// placed wrong, or read late.
constexpr qint64 PlausibleAgeUs = 20000;
// Fragments in a row placed within that, 50 ms of sound, before the stream's timing is trusted.
constexpr int SettledFragments = 25;
constexpr int SettleMs = 10000;
constexpr int SettlePollMs = 10;
} // namespace

MonitorStream::MonitorStream(Sink sink) : sink(std::move(sink)) {}

MonitorStream::~MonitorStream() {
    if (loop)
        pa_threaded_mainloop_stop(loop);
    if (stream) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    if (loop)
        pa_threaded_mainloop_free(loop);
}

bool MonitorStream::Open() {
    loop = pa_threaded_mainloop_new();
    if (!loop || pa_threaded_mainloop_start(loop) < 0)
        return false;
    pa_threaded_mainloop_lock(loop);
    const bool open = Connect() && Record();
    pa_threaded_mainloop_unlock(loop);
    return open && AwaitSettled();
}

long MonitorStream::Late() const {
    return late;
}

void MonitorStream::Signal(void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void MonitorStream::OnReadable(pa_stream*, size_t, void* self) {
    static_cast<MonitorStream*>(self)->Read();
}

bool MonitorStream::Connect() {
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "bench sound watch");
    pa_context_set_state_callback(context, OnContext, loop);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return false;
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(loop);
    }
}

bool MonitorStream::Record() {
    const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, Channels};
    stream = pa_stream_new(context, "sound watch", &format, nullptr);
    if (!stream)
        return false;
    pa_stream_set_state_callback(stream, OnStream, loop);
    pa_stream_set_read_callback(stream, OnReadable, this);
    const pa_buffer_attr buffer{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1),
                                FragmentBytes};
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(stream, "@DEFAULT_MONITOR@", &buffer, flags) < 0)
        return false;
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(loop);
    }
}

// For its first half second or so the stream places fragments hundreds of milliseconds too
// early (its timing accounts for a sink latency that is no longer the sink's); only once it
// places them where they can be is it used, and what went before is not counted.
bool MonitorStream::AwaitSettled() {
    for (int waited = 0; waited < SettleMs; waited += SettlePollMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(SettlePollMs));
        pa_threaded_mainloop_lock(loop);
        const bool settled = placedInRow >= SettledFragments;
        pa_threaded_mainloop_unlock(loop);
        if (settled)
            return true;
    }
    return false;
}

// Until the server's first timing answer no fragment can be placed in time; those are dropped.
// Once settled, a fragment read late keeps its place, since the timing does not depend on when
// it is read, and is counted.
void MonitorStream::Read() {
    while (pa_stream_readable_size(stream) > 0) {
        const qint64 now = EpochUs();
        const std::optional<qint64> first = FirstFrameUs();
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0)
            return;
        const size_t frames = bytes / (Channels * sizeof(int16_t));
        const bool plausible = first && now - (*first + FrameCountUs(frames)) <= PlausibleAgeUs;
        if (placedInRow < SettledFragments) {
            placedInRow = plausible ? placedInRow + 1 : 0;
        } else if (data && first) {
            if (!plausible)
                ++late;
            sink(static_cast<const int16_t*>(data), frames, *first, now);
        }
        pa_stream_drop(stream);
    }
}

// The timing answer's own age is counted here, not by libpulse's interpolation: its smoothing
// keeps the stream's time from going back, so it follows a change of the sink's latency only
// over a second or more, and meanwhile places samples far too early.
std::optional<qint64> MonitorStream::FirstFrameUs() const {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    pa_usec_t age = 0;
    int negative = 0;
    if (!timing || pa_stream_get_latency(stream, &age, &negative) != 0)
        return std::nullopt;
    const qint64 answered = qint64(timing->timestamp.tv_sec) * 1000000 + timing->timestamp.tv_usec;
    return answered - (negative ? -qint64(age) : qint64(age));
}
