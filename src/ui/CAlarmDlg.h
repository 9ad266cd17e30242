// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ModalDialog.h"
#include "model/DateTime.h"
#include "ui_CAlarmDlg.h"

class SoundPlayer;
class WaveVolume;

// The alarm editor: name, text, day and month, time of day, state and sound file of one alarm,
// with a calendar for the day and month and a test of the sound. The caller fills the fields,
// runs exec() and, on OkResult, reads them back.
class CAlarmDlg : public ModalDialog {
    Q_OBJECT

public:
    CAlarmDlg(SoundPlayer& player, WaveVolume& volume);

    // OK ends the dialog only with a day and month that give a date (0 for none).
    void accept() override;
    // A dialog that ends while its test sound plays stops it and puts a raised volume back.
    void done(int result) override;
    // Escape and the window's close button: what the user changed is dropped only once they said
    // so. The Cancel button drops it without asking.
    void reject() override;

    QString name;
    QString text;
    QString day;       // decimal text; "0" for none
    QString month;     // decimal text; "0" for none
    DateTime time;     // only its time of day is edited
    qint32 state = -1; // index of the state item, the AlarmState value; -1 for none
    QString file;
    quint32 testVolume = 0; // the output volume found when the sound test started

private:
    void OnInitDialog() override;
    void FillSoundList();
    void MarkMissingSound(const QString& typed);
    bool DateOccurs() const;
    void OnBrowse();
    void OnZeroDate();
    void OnDatePicked(QDate date);
    void OnSoundTest();
    // The test button's two captions: it stops the sound it started.
    static QString TestCaption() { return tr("Тест"); }
    static QString StopCaption() { return tr("Стоп"); }
    void StartTest();
    void StopTest();
    QStringList Fields() const;
    bool Changed();
    bool AskDrop();

    Ui::CAlarmDlg ui;
    QStringList shown;        // the fields as the controls showed them at the start
    QString soundDescription; // the sound box's own, without the note of a missing file
    SoundPlayer& player;
    WaveVolume& volume;
};
