// SPDX-License-Identifier: GPL-3.0-or-later
#include "CorkedStream.h"

#include <cmath>
#include <vector>

namespace {
constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr int BufferMs = 20; // as the program's own stream
constexpr double ToneHz = 440;
constexpr double Pi = 3.14159265358979323846;
} // namespace

// Stopping the loop joins its thread, so no callback can run while the stream and context are
// released without the lock. The loop goes last because the context uses its API. Each pointer is
// tested because Prepare may have failed halfway.
CorkedStream::~CorkedStream() {
    if (loop)
        pa_threaded_mainloop_stop(loop);
    if (stream)
        pa_stream_unref(stream);
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    if (loop)
        pa_threaded_mainloop_free(loop);
}

bool CorkedStream::Prepare() {
    loop = pa_threaded_mainloop_new();
    if (!loop || pa_threaded_mainloop_start(loop) < 0)
        return false;
    // The loop's thread is already running, so the lock is held while the context and stream are
    // set up. The waits inside Connect and Open release it while they sleep, which lets the
    // callbacks run.
    pa_threaded_mainloop_lock(loop);
    const bool prepared = Connect() && Open();
    pa_threaded_mainloop_unlock(loop);
    return prepared;
}

// Needs a Prepare that returned true. The request is only queued here: dropping the operation's
// reference does not cancel it, and nothing waits for the server's answer.
void CorkedStream::Uncork() {
    pa_threaded_mainloop_lock(loop);
    pa_operation* operation = pa_stream_cork(stream, 0, nullptr, nullptr);
    if (operation)
        pa_operation_unref(operation);
    pa_threaded_mainloop_unlock(loop);
}

// Wakes the wait in Connect or Open, which then reads the state again. The 0 means that the loop's
// thread does not wait for the woken thread to take notice.
void CorkedStream::Signal(void* loop) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void CorkedStream::OnWritable(pa_stream*, size_t bytes, void* self) {
    static_cast<CorkedStream*>(self)->Write(bytes);
}

bool CorkedStream::Connect() {
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "bench warm ring");
    pa_context_set_state_callback(context, OnContext, loop);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
        return false;
    // The state is read before each wait, so a change that has already happened is not missed. A
    // failed or ended context must leave the loop, or the wait might never be woken again.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            return true;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(loop);
    }
}

bool CorkedStream::Open() {
    const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, Channels};
    stream = pa_stream_new(context, "tone", &format, nullptr);
    if (!stream)
        return false;
    pa_stream_set_state_callback(stream, OnStream, loop);
    pa_stream_set_write_callback(stream, OnWritable, this);
    // 44100 * 20 / 1000 is 882 frames, and with 2 channels of 2 bytes that makes 3528 bytes. It is
    // passed as the target length; the other fields are left to the server.
    const uint32_t bufferBytes = uint32_t(Rate) * BufferMs / 1000 * Channels * 2;
    const pa_buffer_attr buffer{uint32_t(-1), bufferBytes, uint32_t(-1), uint32_t(-1),
                                uint32_t(-1)};
    // Corked, the stream can take its first samples without playing them. With the latency flag
    // the target length covers the sink's latency too, not the stream's buffer alone.
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream, nullptr, &buffer, flags, nullptr, nullptr) < 0)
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

void CorkedStream::Write(size_t bytes) {
    // Rounded down to whole frames: 3528 bytes give 1764 samples, 7 bytes give 2. The frame
    // counter runs on from call to call, so the sine has no jump where one write meets the next.
    std::vector<int16_t> samples(bytes / sizeof(int16_t) / Channels * Channels);
    for (size_t i = 0; i < samples.size(); i += Channels, ++frame)
        for (size_t c = 0; c < Channels; ++c)
            samples[i + c] = int16_t(16000 * std::sin(2 * Pi * ToneHz * double(frame) / Rate));
    // With no free callback the library copies the samples, so the vector may go at the end of
    // this call.
    pa_stream_write(stream, samples.data(), samples.size() * sizeof(int16_t), nullptr, 0,
                    PA_SEEK_RELATIVE);
}
