// SPDX-License-Identifier: GPL-3.0-or-later
// The least a Qt Widgets program does to show a dialog: a QApplication, a QDialog with a label and
// a button, shown; it ends by itself a moment later. Writes to standard output the microseconds
// since the epoch at which its QApplication was ready, so the benchmark can tell the start of Qt
// from the map.
#include "EpochClock.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {
constexpr int LifeMs = 300; // long enough to be seen mapped
} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const qint64 ready = EpochUs();
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("bench bare dialog"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Напоминание")));
    layout->addWidget(new QPushButton(QStringLiteral("OK")));
    dialog.show();
    QTimer::singleShot(LifeMs, &application, &QApplication::quit);
    const int code = application.exec();
    std::printf("%lld\n", qlonglong(ready));
    return code;
}
