// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowPlace.h"

#include "platform/DataPaths.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QSettings>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcPlace, "tindrel.ui.windowplace")

QString Key(const QWidget* window) {
    // Windows with equal object names share one entry, and the name must be set before Keep(),
    // which reads the entry at once. A window named "main" uses "main/geometry".
    return window->objectName() + QStringLiteral("/geometry");
}
} // namespace

WindowPlace::WindowPlace(QWidget* window) : QObject(window), window(window) {}

void WindowPlace::Keep(QWidget* window) {
    // The window is the parent and deletes this object with itself, so no caller holds it.
    auto* place = new WindowPlace(window);
    place->Restore();
    window->installEventFilter(place);
}

QString WindowPlace::FilePath() {
    return DataPaths::XdgHome("XDG_CONFIG_HOME", QStringLiteral(".config")) +
           QStringLiteral("/tindrel/window.conf");
}

void WindowPlace::Restore() {
    const QSettings file(FilePath(), QSettings::IniFormat);
    const QByteArray geometry = file.value(Key(window)).toByteArray();
    // Empty means nothing was saved yet, as on a first run, and passes without a warning.
    if (!geometry.isEmpty() && !window->restoreGeometry(geometry))
        qCWarning(lcPlace) << "ignored an unreadable window place in" << FilePath();
}

// The place is a convenience: when it cannot be written the window opens at its default next time.
void WindowPlace::Save() const {
    QSettings file(FilePath(), QSettings::IniFormat);
    file.setValue(Key(window), window->saveGeometry());
    // setValue() only changes memory; sync() writes now, so that status() can report a failed
    // write.
    file.sync();
    if (file.status() != QSettings::NoError)
        qCWarning(lcPlace) << "cannot keep the window's place in" << FilePath();
}

bool WindowPlace::eventFilter(QObject* watched, QEvent* event) {
    // The filter runs before the window handles the close, so the place is saved even if the
    // window then refuses to close.
    if (watched == window && event->type() == QEvent::Close)
        Save();
    return QObject::eventFilter(watched, event);
}
