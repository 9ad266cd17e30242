// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <pulse/pulseaudio.h>

// A libpulse playback stream of a steady tone on a threaded main loop, with a short buffer,
// connected corked: the server holds its first buffer, and Uncork starts it.
class CorkedStream {
public:
    CorkedStream() = default;
    ~CorkedStream();
    CorkedStream(const CorkedStream&) = delete;
    CorkedStream& operator=(const CorkedStream&) = delete;

    // False when the server refuses any step.
    bool Prepare();
    void Uncork();

private:
    static void Signal(void* loop);
    static void OnContext(pa_context*, void* loop) { Signal(loop); }
    static void OnStream(pa_stream*, void* loop) { Signal(loop); }
    // Called on the main loop's thread whenever the server wants more.
    static void OnWritable(pa_stream* stream, size_t bytes, void* self);
    bool Connect();
    bool Open();
    void Write(size_t bytes);

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    uint64_t frame = 0;
};
