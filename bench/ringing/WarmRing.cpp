// SPDX-License-Identifier: GPL-3.0-or-later
// The least a process already running does to ring: its dialog built and its native window
// made, hidden; a libpulse playback stream with a short buffer connected corked and filled with
// a tone. It writes "ready" on standard output once both are prepared; a byte on standard input
// uncorks the stream and shows the dialog; the end of standard input ends it. Ends with 1 when
// the sound server refuses any step.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <pulse/pulseaudio.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr int BufferMs = 20;
constexpr double ToneHz = 440;
constexpr double Pi = 3.14159265358979323846;

class Tone {
public:
    // Called on the main loop's thread whenever the server wants more.
    static void OnWritable(pa_stream* stream, size_t bytes, void* self) {
        static_cast<Tone*>(self)->Write(stream, bytes);
    }

private:
    void Write(pa_stream* stream, size_t bytes) {
        std::vector<int16_t> samples(bytes / sizeof(int16_t));
        for (size_t i = 0; i < samples.size(); i += Channels, ++frame)
            for (int c = 0; c < Channels; ++c)
                samples[i + size_t(c)] =
                    int16_t(16000 * std::sin(2 * Pi * ToneHz * double(frame) / Rate));
        pa_stream_write(stream, samples.data(), samples.size() * sizeof(int16_t), nullptr, 0,
                        PA_SEEK_RELATIVE);
    }

    uint64_t frame = 0;
};

// A corked stream on a threaded main loop, ready once the server has taken its first buffer.
class CorkedStream {
public:
    ~CorkedStream() {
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

    bool Prepare() {
        loop = pa_threaded_mainloop_new();
        if (!loop || pa_threaded_mainloop_start(loop) < 0)
            return false;
        pa_threaded_mainloop_lock(loop);
        const bool prepared = Connect() && Open();
        pa_threaded_mainloop_unlock(loop);
        return prepared;
    }

    void Uncork() {
        pa_threaded_mainloop_lock(loop);
        pa_operation* operation = pa_stream_cork(stream, 0, nullptr, nullptr);
        if (operation)
            pa_operation_unref(operation);
        pa_threaded_mainloop_unlock(loop);
    }

private:
    static void Signal(void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void OnContext(pa_context*, void* loop) { Signal(loop); }
    static void OnStream(pa_stream*, void* loop) { Signal(loop); }

    bool Connect() {
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "bench warm ring");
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

    bool Open() {
        const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, Channels};
        stream = pa_stream_new(context, "tone", &format, nullptr);
        if (!stream)
            return false;
        pa_stream_set_state_callback(stream, OnStream, loop);
        pa_stream_set_write_callback(stream, Tone::OnWritable, &tone);
        const uint32_t bufferBytes = uint32_t(Rate) * BufferMs / 1000 * Channels * 2;
        const pa_buffer_attr buffer{uint32_t(-1), bufferBytes, uint32_t(-1), uint32_t(-1),
                                    uint32_t(-1)};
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

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    Tone tone;
};
} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("bench warm dialog"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Напоминание")));
    layout->addWidget(new QPushButton(QStringLiteral("OK")));
    dialog.ensurePolished();
    dialog.adjustSize();
    dialog.winId();
    CorkedStream sound;
    if (!sound.Prepare())
        return 1;
    QSocketNotifier told(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&told, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) != 1) {
            application.quit();
            return;
        }
        sound.Uncork();
        dialog.show();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
