// SPDX-License-Identifier: GPL-3.0-or-later
#include "CAlarmDlg.h"

#include "DialogResult.h"
#include "DialogUnits.h"
#include "EditInputRule.h"
#include "XmlLineFilter.h"
#include "browser/CFileOpenDlg.h"
#include "model/SoundFolder.h"
#include "platform/FolderListing.h"
#include "platform/SoundPlayer.h"
#include "platform/WaveVolume.h"
#include "schedule/NextOccurrence.h"
#include "storage/DecimalText.h"

#include <QDateTime>
#include <QMessageBox>
#include <algorithm>

namespace {
// Level 1000 on both channels, so that a silent output still lets the test be heard.
constexpr quint32 AudibleTestVolume = 0x03E803E8;

bool SortsBefore(const QString& a, const QString& b) {
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
}
} // namespace

CAlarmDlg::CAlarmDlg(SoundPlayer& player, WaveVolume& volume)
    : time(DateTime::FromQDateTime(QDateTime::currentDateTime())), player(player), volume(volume) {
    ui.setupUi(this);
    ResizeToTemplate(138, 154);
    for (QLineEdit* edit : {ui.dayEdit, ui.monthEdit}) {
        EditInputRule::Of(edit)->SetDigitsOnly(true);
        edit->setFixedWidth(DialogUnits::Width(edit, 20));
    }
    XmlLineFilter::Install(ui.nameEdit);
    XmlLineFilter::Install(ui.soundCombo->lineEdit());
    // The focus is in the box's edit, which a screen reader names as the box.
    ui.soundCombo->lineEdit()->setAccessibleName(ui.soundCombo->accessibleName());
    ui.soundCombo->lineEdit()->setAccessibleDescription(ui.soundCombo->accessibleDescription());
    exchange.Text(ui.nameEdit, &name);
    exchange.Text(ui.textEdit, &text);
    exchange.Text(ui.dayEdit, &day, 2);
    exchange.Text(ui.monthEdit, &month, 2);
    exchange.TimeOfDay(ui.timeEdit, &time);
    exchange.Index(ui.stateCombo, &state);
    exchange.ComboText(ui.soundCombo, &file);
    connect(ui.okButton, &QPushButton::clicked, this, &CAlarmDlg::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &CAlarmDlg::reject);
    connect(ui.browseButton, &QToolButton::clicked, this, &CAlarmDlg::OnBrowse);
    connect(ui.zeroButton, &QToolButton::clicked, this, &CAlarmDlg::OnZeroDate);
    connect(ui.calendarButton, &CalendarButton::DatePicked, this, &CAlarmDlg::OnDatePicked);
    connect(ui.testButton, &QPushButton::clicked, this, &CAlarmDlg::OnSoundTest);
    connect(ui.soundCombo, &QComboBox::editTextChanged, this, &CAlarmDlg::MarkMissingSound);
}

void CAlarmDlg::OnInitDialog() {
    ui.monthArrows->SetBuddy(ui.monthEdit);
    ui.monthArrows->SetRange(0, 12);
    ui.dayArrows->SetBuddy(ui.dayEdit);
    ui.dayArrows->SetRange(0, 31);
    FillSoundList();
    ui.soundCombo->setEditText(file);
    // Typing replaces the name at once, "NewAlarm" of a new alarm included.
    ui.nameEdit->setFocus();
    ui.nameEdit->selectAll();
}

void CAlarmDlg::FillSoundList() {
    const QString folder = SoundFolder::Path();
    QStringList paths;
    for (const FolderEntry& entry : FolderListing::Files(folder, QStringLiteral("*.wav")))
        paths.append(folder + entry.name);
    std::sort(paths.begin(), paths.end(), SortsBefore);
    ui.soundCombo->clear();
    ui.soundCombo->addItems(paths);
    ui.soundCombo->setCurrentIndex(-1);
}

// The user learns before the ring that it will not play the file typed or chosen.
void CAlarmDlg::MarkMissingSound(const QString& typed) {
    ui.missingSoundLabel->setVisible(!SoundFolder::Exists(typed));
}

// The sound browser opens here.
void CAlarmDlg::OnBrowse() {
    exchange.Take(); // what was typed so far survives the show below
    CFileOpenDlg browser;
    browser.filePattern = QStringLiteral("*.wav");
    if (browser.exec() != CFileOpenDlg::ResultOk)
        return;
    file = browser.folderPath + browser.fileName;
    exchange.Show();
}

void CAlarmDlg::OnZeroDate() {
    exchange.Take();
    day = QStringLiteral("0");
    month = QStringLiteral("0");
    exchange.Show();
}

void CAlarmDlg::OnDatePicked(QDate date) {
    exchange.Take();
    day = QString::number(date.day());
    month = QString::number(date.month());
    exchange.Show();
}

void CAlarmDlg::OnSoundTest() {
    exchange.Take();
    if (ui.testButton->text() == TestCaption())
        StartTest();
    else
        StopTest();
}

void CAlarmDlg::StartTest() {
    testVolume = volume.Volume();
    if (testVolume == 0)
        volume.SetVolume(AudibleTestVolume);
    player.PlayLooped(file);
    ui.testButton->setText(StopCaption());
}

void CAlarmDlg::StopTest() {
    player.Stop();
    if (testVolume == 0)
        volume.SetVolume(0);
    ui.testButton->setText(TestCaption());
}

void CAlarmDlg::accept() {
    if (!exchange.Take())
        return;
    if (!DateOccurs()) {
        QMessageBox::warning(this, tr("Ошибка"),
                             tr("Введите число и месяц, которые бывают в календаре."));
        ui.dayEdit->setFocus();
        ui.dayEdit->selectAll();
        return;
    }
    done(OkResult);
}

// Read as the caller stores them, the day and month give the alarm a next ring.
bool CAlarmDlg::DateOccurs() const {
    Alarm alarm;
    alarm.day = quint8(ParseDecimal(day));
    alarm.month = quint8(ParseDecimal(month));
    alarm.time = time;
    return NextOccurrence(alarm, DateTime::FromQDateTime(QDateTime::currentDateTime())).IsValid();
}

void CAlarmDlg::done(int result) {
    if (ui.testButton->text() == StopCaption())
        StopTest();
    ModalDialog::done(result);
}
