// SPDX-License-Identifier: GPL-3.0-or-later
#include "CAlarmApp.h"

#include "Commands.h"
#include "model/Clock.h"
#include "platform/DaemonWatch.h"
#include "platform/DataPaths.h"
#include "platform/Devices.h"
#include "platform/InstanceChannel.h"
#include "storage/DecimalText.h"
#include "storage/SettingsFile.h"

#include <QCoreApplication>
#include <QMessageBox>

CAlarmApp::CAlarmApp(QString commandLine, QString executablePath, Services services)
    : commandLine(std::move(commandLine)), executablePath(std::move(executablePath)),
      services(std::move(services)),
      book(this->services.notifications, this->services.clock, this->executablePath) {}

CAlarmApp::~CAlarmApp() = default;

bool CAlarmApp::PrepareStart() {
    // A reminder rings maybe while the user types in another window.
    services.channel.SetFrontTakesFocus(commandLine.isEmpty());
    if (FindMainWindow()) {
        services.channel.Send(InstanceChannel::Message::Front);
        if (commandLine.isEmpty())
            return false;
    }
    services.daemon.KeepRunning();
    xmlDocument.reset(new (std::nothrow) XmlDocument);
    if (!xmlDocument) {
        QMessageBox::critical(nullptr, QCoreApplication::translate("CAlarmApp", "Ошибка"),
                              QCoreApplication::translate("CAlarmApp", "Ошибка CoCreateInstance"));
        return false;
    }
    BuildPaths();
    book.Load();
    LoadSettings();
    if (!commandLine.isEmpty())
        return RunReminder();
    RegisterAllAlarms();
    return true;
}

void CAlarmApp::BuildPaths() {
    const QString folder = DataPaths::DataFolder(executablePath);
    book.Open(folder + QStringLiteral("alarms.xml"), *xmlDocument);
    settingsPath = folder + QStringLiteral("settings.xml");
}

bool CAlarmApp::OpenMainWindow() {
    // Two reminders dismissed at once may both have found no main window: the one that did not
    // get to listen tells the other, rather than open a second window that hears nothing.
    if (!services.channel.Listen() && FindMainWindow()) {
        services.channel.Send(InstanceChannel::Message::AlarmsChanged);
        services.channel.Send(InstanceChannel::Message::Front);
        return false;
    }
    mainWindow = services.makeMainWindow(*this);
    QObject::connect(&services.channel, &InstanceChannel::FrontRequested,
                     [this] { mainWindow->BringToFront(); });
    QObject::connect(&services.channel, &InstanceChannel::FrontWithoutFocusRequested,
                     [this] { mainWindow->ComeForward(); });
    QObject::connect(&services.channel, &InstanceChannel::AlarmsChanged, &book, &AlarmBook::Load);
    QObject::connect(&services.daemon, &DaemonWatch::ProblemChanged,
                     [this] { ShowDaemonProblem(); });
    mainWindow->Show();
    ShowDaemonProblem();
    // What the scheduler could not ring rings now, late rather than never; a ring whose reminder
    // ends unanswered later is the scheduler's to start again.
    RingMissed();
    return true;
}

int CAlarmApp::ShutDown(int exitCode) {
    return exitCode;
}

void CAlarmApp::RegisterAllAlarms() {
    book.RegisterAll();
}

bool CAlarmApp::FindMainWindow() const {
    return services.channel.MainInstanceRuns();
}

bool CAlarmApp::OnCommand(int command) {
    if (command != CommandAbout)
        return false;
    services.showAbout();
    return true;
}

// Settings that cannot be read leave the defaults, and their file kept.
bool CAlarmApp::LoadSettings() {
    const bool loaded = ::LoadSettings(*xmlDocument, settingsPath, settings);
    const UnreadableNotice notice =
        UnreadableNotice::After(*xmlDocument, settingsPath, services.clock.Now(),
                                QCoreApplication::translate("CAlarmApp", "Файл настроек"));
    settingsWritable = notice.mayWrite;
    book.SetSettingsLoadError(notice.message);
    return loaded;
}

// Only the main window writes the settings, so they need no lock.
bool CAlarmApp::ChangeSettings(const Settings& changed) {
    settings = changed;
    if (!settingsWritable)
        return false; // the file that could not be read is not written over
    const bool written = ::SaveSettings(*xmlDocument, settingsPath, settings);
    book.SetSaveError(written ? 0 : xmlDocument->SaveError(), settingsPath);
    return written;
}

void CAlarmApp::FinishRing() {
    if (services.finishRing)
        services.finishRing();
}

void CAlarmApp::RingMissed() {
    if (services.ringMissed)
        services.ringMissed();
}

void CAlarmApp::ShowDaemonProblem() {
    book.SetDaemonProblem(services.daemon.Problem());
}

// Rings the alarm named by the command line, then applies the dismissal or the snooze. Each of
// the two is one change of the file, so what other processes saved meanwhile is kept.
bool CAlarmApp::RunReminder() {
    const DateTime ringStart = services.clock.Now();
    const std::optional<AlarmBook::Ring> ring =
        book.TakeRing(ParseHandle(commandLine).value_or(0), services.claimLaunch, ringStart);
    if (!ring) {
        FinishRing(); // nothing of it left to ring
        return false;
    }
    // The sound loads and the sound server is reached while the dialog is being made.
    services.devices.PrepareRing(ring->file);
    // A running main window learns of it now, so that it shows the alarm off while it rings.
    if (FindMainWindow())
        services.channel.Send(InstanceChannel::Message::AlarmsChanged);
    const std::unique_ptr<ReminderDialog> dialog = services.makeReminder(*this);
    dialog->SetAlarm(ring->name, ring->text, ring->file);
    // The computer was off or asleep, or the scheduler did not run: the user learns it is late.
    if (ring->due.IsValid() && ring->due.AddSpan(0, 0, 1, 0) < ringStart)
        dialog->SetDue(ring->due);
    const int result = dialog->Run();
    // Ended with nothing chosen: the scheduler keeps the occurrence, to ring it again.
    if (result == ReminderDialog::Interrupted)
        return false;
    const AlarmBook::Applied applied =
        book.ApplyChoice(ring->handle, result, dialog->SnoozeIndex());
    // A choice that could not be saved leaves the ring to the scheduler, which rings it again.
    if (applied != AlarmBook::Applied::NotSaved)
        FinishRing();
    if (applied == AlarmBook::Applied::Gone)
        return false;
    if (FindMainWindow()) {
        services.channel.Send(InstanceChannel::Message::AlarmsChanged);
        services.channel.Send(InstanceChannel::Message::Front);
        return false;
    }
    RegisterAllAlarms();
    return true;
}
