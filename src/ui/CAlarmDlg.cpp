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
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

namespace {
// Level 1000 on both channels, so that a silent output still lets the test be heard.
constexpr quint32 AudibleTestVolume = 0x03E803E8;

// Case is ignored first and breaks ties only afterwards, so the order is fixed: "A.wav" comes
// before "a.wav", and both before "B.wav". Equal strings give false, as std::sort requires of its
// comparison.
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
    soundDescription = ui.soundCombo->accessibleDescription();
    ui.soundCombo->SetNote(ui.missingSoundLabel);
    exchange.Text(ui.nameEdit, &name);
    exchange.Text(ui.textEdit, &text);
    exchange.Text(ui.dayEdit, &day, 2);
    exchange.Text(ui.monthEdit, &month, 2);
    exchange.TimeOfDay(ui.timeEdit, &time);
    exchange.Index(ui.stateCombo, &state);
    exchange.ComboText(ui.soundCombo, &file);
    connect(ui.okButton, &QPushButton::clicked, this, &CAlarmDlg::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, [this] { ModalDialog::reject(); });
    connect(ui.browseButton, &QToolButton::clicked, this, &CAlarmDlg::OnBrowse);
    connect(ui.zeroButton, &QToolButton::clicked, this, &CAlarmDlg::OnZeroDate);
    connect(ui.calendarButton, &CalendarButton::DatePicked, this, &CAlarmDlg::OnDatePicked);
    connect(ui.testButton, &QPushButton::clicked, this, &CAlarmDlg::OnSoundTest);
    connect(ui.soundCombo, &QComboBox::editTextChanged, this, &CAlarmDlg::MarkMissingSound);
    // Return in the text starts a new line; Ctrl+Return confirms from any field.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, &CAlarmDlg::accept);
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
    // Taken as shown, so that a text the controls put in their own way counts as unchanged.
    if (exchange.Take())
        shown = Fields();
}

void CAlarmDlg::FillSoundList() {
    const QString folder = SoundFolder::Path();
    QStringList paths;
    for (const FolderEntry& entry : FolderListing::Files(folder, QStringLiteral("*.wav")))
        paths.append(folder + entry.name);
    std::sort(paths.begin(), paths.end(), SortsBefore);
    ui.soundCombo->clear();
    ui.soundCombo->addItems(paths);
    // A combo box selects the first item added to it when empty. Without this reset the first
    // sound in the folder would look like the alarm's choice.
    ui.soundCombo->setCurrentIndex(-1);
}

// The user learns before the ring that it will not play the file typed or chosen; a screen
// reader hears it with the field, which it describes meanwhile.
void CAlarmDlg::MarkMissingSound(const QString& typed) {
    const bool missing = !SoundFolder::Exists(typed);
    ui.missingSoundLabel->setVisible(missing);
    const QString description =
        missing ? QStringLiteral("%1. %2").arg(soundDescription, ui.missingSoundLabel->text())
                : soundDescription;
    ui.soundCombo->setAccessibleDescription(description);
    ui.soundCombo->lineEdit()->setAccessibleDescription(description);
}

// The sound browser opens here.
void CAlarmDlg::OnBrowse() {
    exchange.Take(); // what was typed so far survives the show below
    CFileOpenDlg browser;
    browser.filePattern = QStringLiteral("*.wav");
    // A cancelled browser leaves the widgets as they are; the fields already hold the same input.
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

// The year is dropped, since an alarm keeps only day and month: 5 March of whichever year becomes
// "5" and "3".
void CAlarmDlg::OnDatePicked(QDate date) {
    exchange.Take();
    day = QString::number(date.day());
    month = QString::number(date.month());
    exchange.Show();
}

// The button's caption is the only record of whether a test is running. The fields are taken first
// so that the test plays the file now in the box; editing the name during a test has no effect
// until the next start.
void CAlarmDlg::OnSoundTest() {
    exchange.Take();
    if (ui.testButton->text() == TestCaption())
        StartTest();
    else
        StopTest();
}

void CAlarmDlg::StartTest() {
    // Kept until StopTest, which learns from it whether the volume was raised. Found at 0, the
    // output goes to the audible level and later back to 0; found at another level, it is not
    // touched at either end.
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
    // Besides relabelling the button this marks the test as over, so done() will not stop it a
    // second time.
    ui.testButton->setText(TestCaption());
}

void CAlarmDlg::accept() {
    // DateOccurs reads the day and month fields, not the widgets, so it must follow a successful
    // take. If the take fails, the dialog stays open.
    if (!exchange.Take())
        return;
    if (!DateOccurs()) {
        QMessageBox::warning(this, tr("Ошибка"),
                             tr("Введите число и месяц, которые бывают в календаре."));
        ui.dayEdit->setFocus();
        ui.dayEdit->selectAll();
        return;
    }
    // Callers compare the result of exec() with OkResult. Going through the virtual done() also
    // ends a test that is still playing.
    done(OkResult);
}

// Read as the caller stores them, the day and month give the alarm a next ring.
bool CAlarmDlg::DateOccurs() const {
    Alarm alarm;
    alarm.day = quint8(ParseDecimal(day));
    alarm.month = quint8(ParseDecimal(month));
    alarm.time = time;
    // The current moment is the starting point of the search, so the time of day set above counts
    // as well as the date.
    return NextOccurrence(alarm, DateTime::FromQDateTime(QDateTime::currentDateTime())).IsValid();
}

// OK, Cancel and Escape all end here, which makes it the one place to stop a running test. The
// caption is compared first because StopTest without a StartTest would act on a volume that was
// never read.
void CAlarmDlg::done(int result) {
    if (ui.testButton->text() == StopCaption())
        StopTest();
    ModalDialog::done(result);
}

void CAlarmDlg::reject() {
    if (!Changed() || AskDrop())
        ModalDialog::reject();
}

// Only the time of day of `time` is edited.
QStringList CAlarmDlg::Fields() const {
    return {name,
            text,
            day,
            month,
            QStringLiteral("%1:%2:%3").arg(time.Hour()).arg(time.Minute()).arg(time.Second()),
            QString::number(state),
            file};
}

bool CAlarmDlg::Changed() {
    return !exchange.Take() || Fields() != shown;
}

// Going on with the edit is the default, so that a second Escape or Return keeps the changes.
bool CAlarmDlg::AskDrop() {
    QMessageBox box(QMessageBox::Question, tr("Вопрос"),
                    tr("Закрыть напоминание, не сохраняя изменений?"), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("dropChanges"));
    QPushButton* drop = box.addButton(tr("Не сохранять"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(tr("Продолжить правку"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == drop;
}
