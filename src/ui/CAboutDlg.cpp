// SPDX-License-Identifier: GPL-3.0-or-later
#include "CAboutDlg.h"

#include "AppIcon.h"

namespace {
const QString ProjectPage = QStringLiteral("https://github.com/tindrel/tindrel");
} // namespace

// The build sets the version and the release date (that of the source when a package build says).
CAboutDlg::CAboutDlg() {
    ui.setupUi(this);
    ResizeToTemplate(140, 74);
    const int iconSize = 2 * fontMetrics().height();
    ui.iconLabel->setPixmap(AppIcon::Get().pixmap(iconSize, iconSize));
    ui.nameLabel->setText(
        tr("Tindrel\nВерсия %1\n%2")
            .arg(QStringLiteral(TINDREL_VERSION), QStringLiteral(TINDREL_RELEASE_DATE)));
    ui.rightsLabel->setText(
        tr("© %1 Авторы Tindrel.\nСвободная программа: GNU GPL версии 3 или новее.")
            .arg(QStringLiteral(TINDREL_RELEASE_YEAR)));
    ui.contactLabel->setText(tr("Исходный код и сообщения об ошибках: %1").arg(ProjectPage));
    ui.contactLabel->setAccessibleDescription(
        tr("Страница проекта с исходным кодом, где принимают сообщения об ошибках"));
    connect(ui.okButton, &QPushButton::clicked, this, &CAboutDlg::accept);
}
