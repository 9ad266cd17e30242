// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulsePlayback.h"

#include "DesktopIdentity.h"

#include <QLoggingCategory>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <pulse/volume.h>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcSound)

namespace {
// A short sound is held as whole copies of itself up to this size, so that each request of the
// server is answered with a few writes rather than one per copy.
constexpr qsizetype LeastLoopBytes = 64 * 1024;

pa_cvolume VolumeOf(double level, quint8 channels) {
    pa_cvolume volume;
    pa_cvolume_set(&volume, channels, pa_sw_volume_from_linear(qBound(0.0, level, 1.0)));
    return volume;
}

void Release(pa_operation* operation) {
    if (operation != nullptr)
        pa_operation_unref(operation);
}

struct Deadline {
    pa_threaded_mainloop* loop;
    bool passed = false;
};

void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
    auto* deadline = static_cast<Deadline*>(userdata);
    deadline->passed = true;
    pa_threaded_mainloop_signal(deadline->loop, 0);
}
} // namespace

// The loop's lock, held for the object's lifetime; it may be taken again on the same thread.
class PulsePlayback::Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
    ~Locked() { pa_threaded_mainloop_unlock(loop); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop;
};

PulsePlayback::PulsePlayback(std::function<void(quint64)> onRefused)
    : onRefused(std::move(onRefused)), loop(pa_threaded_mainloop_new()) {
    pa_threaded_mainloop_set_name(loop, "tindrel-sound");
    if (pa_threaded_mainloop_start(loop) < 0)
        qCWarning(lcSound) << "the sound thread did not start";
}

// Nothing of ours is left for the loop to call back into once the lock is let go, and the loop
// thread has ended before the loop is freed.
PulsePlayback::~PulsePlayback() {
    {
        Locked locked(loop);
        DropStream();
        DropContext();
    }
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
}

quint64 PulsePlayback::Open(const WaveFile& wave, bool startCorked, double startLevel) {
    Locked locked(loop);
    DropStream();
    const QByteArray& one = wave.Samples();
    samples = one.repeated(qMax<qsizetype>(1, (LeastLoopBytes + one.size() - 1) / one.size()));
    format = wave.Format();
    channels = wave.Channels();
    position = 0;
    corked = startCorked;
    level = startLevel;
    streamWanted = true;
    ++serial;
    if (context == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        Connect();
    else if (ContextReady())
        MakeStream();
    return serial;
}

// A stream prepared on a connection that has ended since is made again, on a new one.
void PulsePlayback::Start() {
    Locked locked(loop);
    corked = false;
    if (context == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
        streamWanted = !samples.isEmpty();
        Connect();
    } else if (stream != nullptr && pa_stream_get_state(stream) == PA_STREAM_READY) {
        Uncork();
    }
}

void PulsePlayback::Close() {
    Locked locked(loop);
    streamWanted = false;
    DropStream();
    samples.clear();
}

void PulsePlayback::SetLevel(double newLevel) {
    Locked locked(loop);
    level = newLevel;
    ApplyLevel();
}

void PulsePlayback::ApplyLevel() {
    if (stream == nullptr || pa_stream_get_state(stream) != PA_STREAM_READY)
        return;
    const pa_cvolume volume = VolumeOf(level, format.channels);
    Release(pa_context_set_sink_input_volume(context, pa_stream_get_index(stream), &volume, nullptr,
                                             nullptr));
    streamLevel = level;
}

bool PulsePlayback::HasOutput(int timeoutMs) {
    Locked locked(loop);
    if (context == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        Connect();
    if (context == nullptr)
        return false;
    Deadline deadline{loop};
    pa_time_event* timer = pa_context_rttime_new(
        context, pa_rtclock_now() + pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC, OnDeadline, &deadline);
    while (timer != nullptr && !serverKnown && !deadline.passed)
        pa_threaded_mainloop_wait(loop);
    if (timer != nullptr)
        pa_threaded_mainloop_get_api(loop)->time_free(timer);
    if (!serverKnown) {
        // A server that lets the time pass is given up; a later call tries it again.
        qCInfo(lcSound) << "the sound server did not answer within" << timeoutMs << "ms";
        streamWanted = false;
        DropStream();
        DropContext();
        return false;
    }
    return ContextReady() && hasSink;
}

bool PulsePlayback::IsPlaying() const {
    Locked locked(loop);
    return stream != nullptr && pa_stream_get_state(stream) == PA_STREAM_READY && !corked;
}

// No autospawn: without a server the program says that nothing can be heard.
void PulsePlayback::Connect() {
    DropStream();
    DropContext();
    serverKnown = false;
    hasSink = false;
    context = pa_context_new(pa_threaded_mainloop_get_api(loop),
                             DesktopIdentity::AppName().toUtf8().constData());
    if (context == nullptr) {
        serverKnown = true;
        return;
    }
    pa_context_set_state_callback(context, OnContextState, this);
    // A refusal may come through the state callback before the call returns.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 &&
        !std::exchange(serverKnown, true))
        qCInfo(lcSound) << "no sound server:" << pa_strerror(pa_context_errno(context));
}

void PulsePlayback::DropContext() {
    if (context == nullptr)
        return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
}

bool PulsePlayback::ContextReady() const {
    return context != nullptr && pa_context_get_state(context) == PA_CONTEXT_READY;
}

// The role travels with the stream, so that mixers name it and role policies apply.
void PulsePlayback::MakeStream() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, "alarm");
    stream = pa_stream_new_with_proplist(context, "alarm sound", &format, &channels, properties);
    pa_proplist_free(properties);
    if (stream == nullptr) {
        qCWarning(lcSound) << "stream refused:" << pa_strerror(pa_context_errno(context));
        Refuse();
        return;
    }
    pa_stream_set_state_callback(stream, OnStreamState, this);
    pa_stream_set_write_callback(stream, OnWritable, this);
    const auto latencyBytes = quint32(pa_usec_to_bytes(LatencyMs * PA_USEC_PER_MSEC, &format));
    const pa_buffer_attr buffer{quint32(-1), latencyBytes, quint32(-1), quint32(-1), quint32(-1)};
    // Relative: where the server ties the sink's volume to its loudest stream, ours at full does
    // not raise the sink.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_RELATIVE_VOLUME |
                                         (corked ? PA_STREAM_START_CORKED : 0));
    const pa_cvolume volume = VolumeOf(level, format.channels);
    streamLevel = level;
    if (pa_stream_connect_playback(stream, nullptr, &buffer, flags, &volume, nullptr) < 0) {
        qCWarning(lcSound) << "stream refused:" << pa_strerror(pa_context_errno(context));
        DropStream();
        Refuse();
    }
}

void PulsePlayback::DropStream() {
    if (stream == nullptr)
        return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

void PulsePlayback::Uncork() {
    Release(pa_stream_cork(stream, 0, nullptr, nullptr));
}

void PulsePlayback::Refuse() {
    streamWanted = false;
    onRefused(serial);
}

// The file over and over, from where the last request ended.
void PulsePlayback::Feed(size_t bytes) {
    while (bytes > 0 && !samples.isEmpty()) {
        const size_t chunk = qMin(bytes, size_t(samples.size() - position));
        if (pa_stream_write(stream, samples.constData() + position, chunk, nullptr, 0,
                            PA_SEEK_RELATIVE) < 0)
            return;
        position = (position + qsizetype(chunk)) % samples.size();
        bytes -= chunk;
    }
}

void PulsePlayback::OnContextState(pa_context* context, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        Release(pa_context_get_server_info(context, OnServerInfo, playback));
        if (playback->streamWanted && playback->stream == nullptr)
            playback->MakeStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        qCInfo(lcSound) << "sound server connection ended:"
                        << pa_strerror(pa_context_errno(context));
        playback->serverKnown = true;
        playback->hasSink = false;
        break;
    default:
        break;
    }
    pa_threaded_mainloop_signal(playback->loop, 0);
}

void PulsePlayback::OnServerInfo(pa_context*, const pa_server_info* info, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    playback->hasSink =
        info != nullptr && info->default_sink_name != nullptr && info->default_sink_name[0] != '\0';
    playback->serverKnown = true;
    pa_threaded_mainloop_signal(playback->loop, 0);
}

// A start asked for while the stream was being made, or a level set meanwhile, comes now.
void PulsePlayback::OnStreamState(pa_stream* stream, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        if (!playback->corked && pa_stream_is_corked(stream) == 1)
            playback->Uncork();
        if (playback->level != playback->streamLevel)
            playback->ApplyLevel();
        break;
    case PA_STREAM_FAILED:
        if (playback->ContextReady()) {
            qCWarning(lcSound) << "stream failed:"
                               << pa_strerror(pa_context_errno(playback->context));
            playback->Refuse();
        }
        break;
    default:
        break;
    }
    pa_threaded_mainloop_signal(playback->loop, 0);
}

void PulsePlayback::OnWritable(pa_stream*, size_t bytes, void* self) {
    static_cast<PulsePlayback*>(self)->Feed(bytes);
}
