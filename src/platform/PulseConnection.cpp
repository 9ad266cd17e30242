// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseConnection.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <algorithm>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

// Turns libpulse's asynchronous requests into blocking calls by running a private main loop on the
// caller's thread. A request passes the address of a local result to its callback, and Finish runs
// the loop through RunUntil until the operations end. The callbacks run only while that loop is
// being run, so the results need no lock. Once the connection is lost or given up, nothing here
// connects again, and the requests fail at their IsReady check.
Q_LOGGING_CATEGORY(lcPulse, "tindrel.pulse")

namespace {
struct SinkQuery {
    std::optional<PulseConnection::Sink> sink;
};

void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    // The list ends with a further call that has eol set and no info; a negative eol reports an
    // error, such as an unknown name. Either leaves the query as it is, so a failed lookup stays
    // empty.
    if (eol != 0 || info == nullptr)
        return;
    auto* query = static_cast<SinkQuery*>(userdata);
    // The server's data is valid only during this callback, so the name is copied.
    query->sink = PulseConnection::Sink{QByteArray(info->name), info->volume, info->channel_map,
                                        info->mute != 0};
}

// An operation also ends when the server says no, so callers check this flag besides Finish.
void OnSuccess(pa_context*, int success, void* userdata) {
    *static_cast<bool*>(userdata) = success != 0;
}
} // namespace

PulseConnection::PulseConnection(int timeoutMs) : timeoutMs(timeoutMs), loop(pa_mainloop_new()) {
    if (loop != nullptr)
        context = pa_context_new(pa_mainloop_get_api(loop), "tindrel");
    if (context != nullptr && !Connect()) {
        pa_context_unref(context);
        context = nullptr;
    }
}

// The context goes before the loop whose API it uses.
PulseConnection::~PulseConnection() {
    if (context != nullptr) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    if (loop != nullptr)
        pa_mainloop_free(loop);
}

// No autospawn: a desktop without a sound server is answered by the program's own level.
bool PulseConnection::Connect() {
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        qCInfo(lcPulse) << "no sound server:" << pa_strerror(pa_context_errno(context));
        return false;
    }
    // A failed connection ends this wait as well, so true means only that the state has settled;
    // IsReady below tells success from failure.
    const bool answered = RunUntil([this] {
        const pa_context_state_t state = pa_context_get_state(context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!answered && PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
        qCInfo(lcPulse) << "the sound server did not answer within" << timeoutMs << "ms";
        pa_context_disconnect(context);
        return false;
    }
    if (!IsReady()) {
        qCInfo(lcPulse) << "no sound server:" << pa_strerror(pa_context_errno(context));
        return false;
    }
    return true;
}

bool PulseConnection::IsReady() const {
    return context != nullptr && pa_context_get_state(context) == PA_CONTEXT_READY;
}

// Runs the loop until done() holds, the connection breaks or the time is up.
template <typename Done> bool PulseConnection::RunUntil(Done done) {
    // One deadline spans all passes of the loop, so unrelated events cannot prolong the wait.
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) || deadline.hasExpired())
            return false;
        // The poll timeout is in microseconds: 2000 ms left gives 2000000. At least 1 ms is asked
        // for, since zero would poll without sleeping and a negative value would wait without end;
        // the upper cap keeps the value within int.
        const qint64 remainingUs = qMax<qint64>(deadline.remainingTime(), 1) * 1000;
        if (pa_mainloop_prepare(loop, int(qMin<qint64>(remainingUs, INT_MAX))) < 0 ||
            pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

// Several requests on their way at once cost one wait for the server.
bool PulseConnection::Finish(std::initializer_list<pa_operation*> operations) {
    // One refused request fails the whole group: the others are not waited for but cancelled
    // below.
    const bool refused =
        std::find(operations.begin(), operations.end(), nullptr) != operations.end();
    if (refused)
        qCWarning(lcPulse) << "request refused:" << pa_strerror(pa_context_errno(context));
    const auto running = [&operations] {
        return std::any_of(operations.begin(), operations.end(), [](pa_operation* operation) {
            return operation != nullptr &&
                   pa_operation_get_state(operation) == PA_OPERATION_RUNNING;
        });
    };
    const bool finished = !refused && RunUntil([&running] { return !running(); });
    if (!refused && !finished) {
        // A server that stopped answering is given up, so that later calls fail at once.
        qCWarning(lcPulse) << "no answer from the sound server; giving it up";
        pa_context_disconnect(context);
    }
    // A cancelled request never answers: where its answer would be written is gone on return.
    for (pa_operation* operation : operations) {
        if (operation == nullptr)
            continue;
        // Cancelling keeps the callback from writing into the caller's locals later.
        if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    return finished;
}

std::optional<PulseConnection::Sink> PulseConnection::FindSink(const QByteArray& name) {
    if (!IsReady())
        return std::nullopt;
    SinkQuery query;
    if (!Finish({pa_context_get_sink_info_by_name(context, name.constData(), OnSinkInfo, &query)}))
        return std::nullopt;
    return query.sink;
}

bool PulseConnection::SetSink(const QByteArray& name, const pa_cvolume& volume, bool muted) {
    if (!IsReady())
        return false;
    bool volumeSet = false;
    bool muteSet = false;
    // Finish tells that both requests ended, the flags that both were accepted. On false, one of
    // the two may still have taken effect.
    return Finish({pa_context_set_sink_volume_by_name(context, name.constData(), &volume, OnSuccess,
                                                      &volumeSet),
                   pa_context_set_sink_mute_by_name(context, name.constData(), muted ? 1 : 0,
                                                    OnSuccess, &muteSet)}) &&
           volumeSet && muteSet;
}

bool PulseConnection::SetSinkMute(const QByteArray& name, bool muted) {
    bool success = false;
    // IsReady comes first because the context may be null, and then no request may be made.
    return IsReady() &&
           Finish({pa_context_set_sink_mute_by_name(context, name.constData(), muted ? 1 : 0,
                                                    OnSuccess, &success)}) &&
           success;
}
