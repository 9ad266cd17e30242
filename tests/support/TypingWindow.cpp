// SPDX-License-Identifier: GPL-3.0-or-later
#include "TypingWindow.h"

#include "ToolOutput.h"
#include "XdoTool.h"

#include <QApplication>
#include <QLineEdit>
#include <cstdio>

// Holds both ends of a helper process: Run() is the child, and the other methods are the parent,
// which starts it, finds its window and reads its prints from the pipe. Start() has to succeed
// before Focus(), which needs the window id it stores.
const QString TypingWindow::Title = QStringLiteral("Текст пользователя");

int TypingWindow::Run(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(Title);
    QObject::connect(&edit, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("%s\n", text.toUtf8().constData());
        // Output to a pipe is block buffered, so without this the parent would wait for the text.
        std::fflush(stdout);
    });
    edit.show();
    return QApplication::exec();
}

TypingWindow::~TypingWindow() {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished())
        process.kill();
}

bool TypingWindow::Start(int timeoutMs) {
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(Option)});
    if (!process.waitForStarted())
        return false;
    window = XdoTool::WaitForWindow(process.processId(), Title, timeoutMs);
    return !window.isEmpty();
}

bool TypingWindow::Focus() const {
    return ToolOutput(QStringLiteral("xdotool"),
                      {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window})
        .has_value();
}

QString TypingWindow::Text() {
    process.waitForReadyRead(100);
    printed += process.readAll();
    const qsizetype end = printed.lastIndexOf('\n');
    if (end < 0)
        return {};
    // With "a\nab\n" end is 4 and the newline before it is at 1, so "ab" is returned. An end of 0
    // is kept apart because searching from -1 means from the last byte.
    const qsizetype start = end == 0 ? 0 : printed.lastIndexOf('\n', end - 1) + 1;
    return QString::fromUtf8(printed.mid(start, end - start));
}
