// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayGuard.h"

#include "locale/MessageLanguage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <unistd.h>

namespace {
// Keeps an owned copy of one Qt message, since the context's text pointers may not outlive the
// handler call. The guard's constructor installs Hold, which queues messages in a list shared
// through file-level pointers, and its destructor passes them on in order. A fatal message is not
// queued: it prints one line and ends the process. That shared state allows one guard at a time.
struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

QtMessageHandler previous = nullptr;
QList<HeldMessage>* held = nullptr;

bool Russian() {
    return MessageLocale::FromEnvironment() == MessageLanguage::Russian;
}

bool NeedsADisplay(const QString& platform) {
    // The prefix test also takes in variants such as "wayland-egl".
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        // An unset variable prints as empty text, because constData() of a null QByteArray still
        // points to a terminated string.
        std::fprintf(stderr,
                     Russian() ? "tindrel: не удаётся открыть дисплей (DISPLAY=%s, "
                                 "WAYLAND_DISPLAY=%s): окно показать негде\n"
                               : "tindrel: cannot open the display (DISPLAY=%s, "
                                 "WAYLAND_DISPLAY=%s): nowhere to show a window\n",
                     display.constData(), wayland.constData());
        std::fflush(stderr);
        _exit(DisplayGuard::FailureStatus); // the platform layer is half made: run nothing more
    }
    held->append({type, context.file, context.function, context.category, context.line, text});
}
} // namespace

std::string DisplayGuard::MissingDisplay() {
    const QString platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platforms.isEmpty()) {
        for (const QString& platform : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Parameters after ":" are cut off before the name is compared. One listed platform
            // that needs no display is enough to let the start go on.
            if (!NeedsADisplay(platform.section(QLatin1Char(':'), 0, 0)))
                return {}; // offscreen, minimal, a framebuffer...: no display needed
        }
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    return Russian() ? "tindrel: нет дисплея (не заданы DISPLAY и WAYLAND_DISPLAY): окно "
                       "показать негде\n"
                     : "tindrel: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): "
                       "nowhere to show a window\n";
}

DisplayGuard::DisplayGuard() {
    // The list must exist before the handler is installed, as Hold appends to it without a check.
    held = new QList<HeldMessage>;
    previous = qInstallMessageHandler(&Hold);
}

DisplayGuard::~DisplayGuard() {
    // Restoring the handler first keeps messages raised during the replay from being added to the
    // list being walked.
    qInstallMessageHandler(previous);
    for (const HeldMessage& message : *held) {
        // The context only borrows these pointers, so the held message must outlive the call
        // below.
        const QMessageLogContext context(message.file.constData(), message.line,
                                         message.function.constData(),
                                         message.category.constData());
        if (previous)
            previous(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
    delete held;
    held = nullptr;
}
