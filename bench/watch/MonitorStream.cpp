// SPDX-License-Identifier: GPL-3.0-or-later
#include "MonitorStream.h"

#include "EpochClock.h"

namespace {
// 2 ms: the server hands a fragment over as soon as it holds this much, so that what the sink
// played reaches the watch within a few milliseconds.
constexpr uint32_t FragmentBytes = MonitorStream::Rate / 500 * MonitorStream::Channels * 2;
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
    return open;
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
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE);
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

// Until the server's first timing answer no fragment can be placed in time; those are dropped.
void MonitorStream::Read() {
    while (pa_stream_readable_size(stream) > 0) {
        const qint64 now = EpochUs();
        pa_usec_t age = 0;
        int negative = 0;
        const bool timed = pa_stream_get_latency(stream, &age, &negative) == 0;
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0)
            return;
        if (data && timed) {
            const qint64 first = now - (negative ? -qint64(age) : qint64(age));
            sink(static_cast<const int16_t*>(data), bytes / (Channels * sizeof(int16_t)), first,
                 now);
        }
        pa_stream_drop(stream);
    }
}
