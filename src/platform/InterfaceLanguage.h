// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QTranslator>

// The language of the windows, chosen once at start from the locale's languages in their order:
// Russian is the language the texts are written in, and its translation gives only the few texts
// that are not; a language with a translation of the program's own gets it; any other locale gets
// English. Qt's own buttons and dialogs follow the locale with the translations Qt ships. Dates
// and calendars are not touched: they follow the system's locale.
class InterfaceLanguage {
public:
    // Translations are looked for in the "translations" folder beside the executable (a build
    // tree) or else in <prefix>/share/tindrel/translations.
    InterfaceLanguage(const QString& executablePath, const QLocale& locale);
    ~InterfaceLanguage();
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

    // The language whose texts the windows show, "ru" for the source texts.
    [[nodiscard]] QString Language() const { return language; }

private:
    bool LoadProgram(const QString& folder, const QLocale& locale);

    QTranslator program;
    QTranslator qt;
    QString language = QStringLiteral("ru");
};
