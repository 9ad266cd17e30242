#include "CMainFrame.h"

#include "app/CAlarmApp.h"

#include <QApplication>
#include <QMessageBox>

CMainFrame::CMainFrame(CAlarmApp& app) : app(app) {
    setWindowTitle(app.title);
    resize(240, 320);
}

void CMainFrame::Show() {
    show();
}

void CMainFrame::BringToFront() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    QApplication::alert(this);
}

void CMainFrame::ReloadAlarms() {
    app.LoadAlarms();
}

void CMainFrame::ShowSaveFailure() {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ошибка"),
                                QStringLiteral("Не удалось сохранить изменения на диск"),
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("saveFailure"));
    box->open();
}
