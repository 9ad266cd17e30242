// SPDX-License-Identifier: GPL-3.0-or-later
// Open time of the file browser: from construction until the dialog has been shown and painted,
// for generated folder trees of growing size. The tree is read lazily, so the time should not
// grow with the tree.

#include "browser/CFileOpenDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace {
constexpr int Fanout = 10;
constexpr int Runs = 7;
constexpr int SoundFiles = 20;

// Breadth first, ten folders under each, until the count is reached.
bool MakeTree(const QString& root, int folders) {
    QStringList level{root};
    int made = 0;
    while (made < folders) {
        QStringList next;
        for (const QString& parent : level) {
            for (int i = 0; i < Fanout && made < folders; ++i, ++made) {
                const QString path = parent + QStringLiteral("/d") + QString::number(i);
                if (mkdir(QFile::encodeName(path).constData(), 0755) != 0)
                    return false;
                next << path;
            }
        }
        level = next;
    }
    for (int i = 0; i < SoundFiles; ++i) {
        QFile file(root + QStringLiteral("/sound%1.wav").arg(i));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(4096))
            return false;
    }
    return true;
}

struct Figures {
    double median;
    double worst;
};

Figures Summary(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// Milliseconds from construction to the first paint, and of expanding the first folder.
std::pair<double, double> OpenOnce(const QString& root) {
    QElapsedTimer timer;
    timer.start();
    CFileOpenDlg dialog(nullptr, root, QStringLiteral("Bench"));
    dialog.filePattern = QStringLiteral("*.wav");
    dialog.show();
    dialog.repaint();
    QCoreApplication::processEvents();
    const double open = timer.nsecsElapsed() / 1e6;
    auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("folderTree"));
    QTreeWidgetItem* first = tree->topLevelItem(0)->child(0);
    timer.restart();
    if (first)
        tree->expandItem(first);
    return {open, timer.nsecsElapsed() / 1e6};
}

void Report(const char* what, const QString& root) {
    std::vector<double> opens;
    std::vector<double> expands;
    for (int run = 0; run < Runs; ++run) {
        const auto [open, expand] = OpenOnce(root);
        opens.push_back(open);
        expands.push_back(expand);
    }
    const Figures open = Summary(opens);
    const Figures expand = Summary(expands);
    std::printf("%-28s open %7.2f ms (worst %7.2f)   first expand %6.2f ms (worst %6.2f)\n", what,
                open.median, open.worst, expand.median, expand.worst);
}
} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("file browser open time, median of %d runs (target: at most 100 ms)\n", Runs);
    for (int folders : {1000, 10000, 100000}) {
        QTemporaryDir root;
        if (!root.isValid() || !MakeTree(root.path(), folders)) {
            std::fprintf(stderr, "cannot generate a tree of %d folders\n", folders);
            return 1;
        }
        const QByteArray label = QByteArray::number(folders) + " folders";
        Report(label.constData(), root.path());
    }
    Report("this machine's /", QStringLiteral("/"));
    return 0;
}
