// SPDX-License-Identifier: GPL-3.0-or-later
#include "CAlarmApp.h"

#include "Commands.h"
#include "model/Clock.h"
#include "platform/DaemonWatch.h"
#include "platform/DataPaths.h"
#include "platform/Devices.h"
#include "platform/InstanceChannel.h"
#include "platform/LeftNotifications.h"
#include "platform/StepHold.h"
#include "storage/DecimalText.h"
#include "storage/SettingsFile.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMessageBox>

Q_LOGGING_CATEGORY(lcRing, "tindrel.app.ring")

namespace {
// The answer's value; a failure that no window shows goes to the log.
// `ring` 0: of no ring of its own.
template <typename T> T Logged(RingAnswer<T> answer, const char* step, quint32 ring) {
    if (answer.Failed() && ring != 0)
        qCWarning(lcRing, "%s of ring %u failed: %s", step, ring, qUtf8Printable(answer.failure));
    else if (answer.Failed())
        qCWarning(lcRing, "%s failed: %s", step, qUtf8Printable(answer.failure));
    return std::move(answer.value);
}
} // namespace

CAlarmApp::CAlarmApp(QString commandLine, QString executablePath, Services services)
    : commandLine(std::move(commandLine)), executablePath(std::move(executablePath)),
      services(std::move(services)), launch(this->services.rings.Launch()),
      book(this->services.registrations, this->services.clock, this->executablePath) {}

CAlarmApp::~CAlarmApp() = default;

bool CAlarmApp::PrepareStart() {
    // A reminder rings maybe while the user types in another window.
    services.channel.SetFrontTakesFocus(commandLine.isEmpty());
    // A reminder made ready before its time shows nothing of itself until it rings.
    if (FindMainWindow()) {
        if (!Prepared())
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
    choicesWait = !ApplyKeptChoices();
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
    settleTimer.setSingleShot(true);
    settleTimer.setInterval(SettleMs);
    retryTimer.setInterval(RetryMs);
    QObject::connect(&services.channel, &InstanceChannel::AlarmsChanged, &settleTimer,
                     qOverload<>(&QTimer::start));
    QObject::connect(&settleTimer, &QTimer::timeout, [this] { RetryFailedSaves(); });
    QObject::connect(&retryTimer, &QTimer::timeout, [this] { RetryFailedSaves(); });
    QObject::connect(&services.daemon, &DaemonWatch::ProblemChanged,
                     [this] { ShowDaemonProblem(); });
    mainWindow->Show();
    ShowDaemonProblem();
    // What the daemon could not ring rings now, late rather than never; a ring whose reminder
    // ends unanswered later is the daemon's to start again.
    RingMissed();
    RetryWhileWaiting();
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

// A reminder started before its time shows nothing of itself until it rings.
bool CAlarmApp::Prepared() const {
    return !commandLine.isEmpty() && launch.way == RingLaunch::BeforeItsTime;
}

// Before the alarm file's lock is waited for. What a killed reminder of the ring left on screen
// goes now.
LaunchClaim CAlarmApp::Claim() {
    const LaunchClaim claim = Logged(services.rings.Claim(launch), "the claim", launch.ring);
    services.left.Withdraw(claim.leftNotification);
    return claim;
}

// Until then the daemon keeps the ring, to ring again should this process end first.
void CAlarmApp::FinishRing() {
    if (launch.ring != 0)
        Logged(services.rings.Done(launch.ring), "the end", launch.ring);
}

void CAlarmApp::AnswerRing(bool answered) {
    if (launch.ring != 0)
        Logged(services.rings.MarkAnswered(launch.ring, answered),
               answered ? "the answer" : "taking back the answer", launch.ring);
}

void CAlarmApp::NotificationShown(quint32 ring, quint32 id) {
    if (ring != 0)
        Logged(services.rings.KeepNotification(ring, id), "keeping the notification", ring);
    StepHold::At(StepHold::DialogUp);
}

void CAlarmApp::RingMissed() {
    if (services.startMissed)
        book.SetMissedRingFailures(services.startMissed());
}

// Answers whether no choice is left waiting. On the first that still cannot be saved, it is given
// back, for the next process or this one's next try, and the rest wait too.
bool CAlarmApp::ApplyKeptChoices() {
    for (const quint32 ring : Logged(services.rings.ChosenRings(), "the list of kept choices", 0)) {
        std::optional<KeptChoice> choice =
            Logged(services.rings.TakeChosen(ring), "taking the choice", ring);
        if (!choice)
            continue;
        if (book.ApplyChoice(*choice) == AlarmBook::Applied::NotSaved) {
            Logged(services.rings.KeepChoice(*choice), "giving back the choice", ring);
            return false;
        }
        Logged(services.rings.Done(ring), "the end of the applied choice", ring);
    }
    return true;
}

// Once a burst of reminders is over, and every RetryMs while anything still waits (space on a disk
// comes back without an event): what a reminder could not save or register, the window does, as
// a start would.
void CAlarmApp::RetryFailedSaves() {
    choicesWait = !ApplyKeptChoices();
    book.RegisterAll();
    RetryWhileWaiting();
}

void CAlarmApp::RetryWhileWaiting() {
    if (choicesWait || book.HasRegistrationsToRetry())
        retryTimer.start();
    else
        retryTimer.stop();
}

void CAlarmApp::ShowDaemonProblem() {
    book.SetDaemonProblem(services.daemon.Problem());
}

// Before its time, all a ring needs but the claim: the sound's stream opened silent and the dialog
// built, hidden. At its time the ring is taken as at a start at the time, with the alarm as the
// file holds it then.
std::unique_ptr<ReminderDialog> CAlarmApp::PrepareReminder(quint32 handle) {
    const int index = handle == 0 ? AlarmTable::NotFound : book.Alarms().FindByHandle(handle);
    if (index != AlarmTable::NotFound)
        services.devices.PrepareRing(book.Alarms()[index].file);
    std::unique_ptr<ReminderDialog> dialog = services.makeReminder(*this, launch.ring);
    dialog->Prepare();
    return dialog;
}

// Rings the alarm named by the command line, then applies the dismissal or the snooze. Each of
// the two is one change of the file, so what other processes saved meanwhile is kept.
bool CAlarmApp::RunReminder() {
    const quint32 handle = ParseHandle(commandLine).value_or(0);
    std::unique_ptr<ReminderDialog> dialog;
    if (Prepared()) {
        dialog = PrepareReminder(handle);
        if (!services.rings.WaitUntilDue(launch))
            return false; // another process rings it, or nothing does
    }
    const DateTime ringStart = services.clock.Now();
    const std::optional<AlarmBook::Ring> ring = book.TakeRing(
        handle, [this] { return Claim(); }, ringStart);
    if (!ring) {
        FinishRing(); // nothing of it left to ring
        return false;
    }
    // The sound loads and the sound server is reached while the dialog is being made.
    services.devices.PrepareRing(ring->file);
    // A running main window learns of it now, so that it shows the alarm off while it rings; for
    // a reminder made ready before its time it also comes forward only now.
    if (FindMainWindow()) {
        services.channel.Send(InstanceChannel::Message::AlarmsChanged);
        if (Prepared())
            services.channel.Send(InstanceChannel::Message::Front);
    }
    if (!dialog)
        dialog = services.makeReminder(*this, launch.ring);
    dialog->SetAlarm(ring->name, ring->text, ring->file);
    if (ring->due.IsValid())
        dialog->SetOccurrence(ring->due);
    // The computer was off or asleep, or the daemon did not run: the user learns it is late.
    if (ring->due.IsValid() && ring->due.AddSpan(0, 0, 1, 0) < ringStart)
        dialog->SetDue(ring->due);
    if (!ring->notSaved.isEmpty())
        dialog->SetNotSaved(ring->notSaved);
    const int result = dialog->Run();
    // Ended with nothing chosen: the daemon keeps the occurrence, to ring it again.
    if (result == ReminderDialog::Interrupted)
        return false;
    KeptChoice choice{launch.ring, ring->handle,          result == ReminderDialog::SnoozeResult,
                      true,        dialog->SnoozeIndex(), DateTime::Invalid()};
    AnswerRing(true);
    const AlarmBook::Applied applied = book.ApplyChoice(choice);
    if (applied == AlarmBook::Applied::Saved)
        StepHold::At(StepHold::ChoiceSaved);
    if (applied == AlarmBook::Applied::NotSaved) {
        AnswerRing(false);
        TellChoiceNotSaved(*dialog, choice);
    } else
        FinishRing();
    if (applied == AlarmBook::Applied::Saved)
        ApplyKeptChoices();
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

// The choice is kept in the ring's record, so that the ring is never rung again and the next
// process that can save applies it; only when that too fails can the ring come again.
void CAlarmApp::TellChoiceNotSaved(ReminderDialog& dialog, KeptChoice choice) {
    const RingAnswer<bool> keeping = services.rings.KeepChoice(choice);
    const bool kept = keeping.value;
    choicesWait = kept; // should this process become the main window, it applies it
    const QString problem =
        book.SaveProblem().isEmpty()
            ? QCoreApplication::translate("CAlarmApp", "Не удалось сохранить изменения")
            : book.SaveProblem();
    dialog.TellNotSaved(
        kept ? QCoreApplication::translate("CAlarmApp",
                                           "%1. Ваш выбор записан и будет сохранён, как только "
                                           "запись станет возможна.")
                   .arg(problem)
             : QCoreApplication::translate("CAlarmApp",
                                           "%1. Ваш выбор не удалось записать и у планировщика "
                                           "(%2): напоминание может прозвенеть снова.")
                   .arg(problem, keeping.failure));
}
