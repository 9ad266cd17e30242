// SPDX-License-Identifier: GPL-3.0-or-later
#include "InterfaceLanguage.h"

#include "DataPaths.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace {
const QString Prefix = QStringLiteral("tindrel_");
const QString Fallback = QStringLiteral("en");
} // namespace

InterfaceLanguage::InterfaceLanguage(const QString& executablePath, const QLocale& locale) {
    const QString folder = DataPaths::TranslationsFolder(executablePath);
    if (!LoadProgram(folder, locale) && program.load(Prefix + Fallback, folder))
        language = program.language();
    if (!program.isEmpty())
        QCoreApplication::installTranslator(&program);
    if (qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
}

InterfaceLanguage::~InterfaceLanguage() {
    QCoreApplication::removeTranslator(&qt);
    QCoreApplication::removeTranslator(&program);
}

// True once a language of the locale is settled: Russian, or one with a translation of its own.
bool InterfaceLanguage::LoadProgram(const QString& folder, const QLocale& locale) {
    for (const QString& name : locale.uiLanguages()) {
        const QLocale wanted(name);
        if (wanted.language() == QLocale::Russian) {
            // Its translation holds only the few texts not written in Russian: without it, the
            // windows still speak Russian.
            static_cast<void>(program.load(Prefix + QStringLiteral("ru"), folder));
            return true;
        }
        // "tindrel_pt_BR" falls back to "tindrel_pt" by itself.
        if (program.load(Prefix + wanted.name(), folder)) {
            language = program.language();
            return true;
        }
    }
    return false;
}
