// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "KeptChoice.h"
#include "LaunchClaim.h"
#include "MissedRing.h"
#include "RingAnswer.h"
#include "RingLaunch.h"

#include <QVector>
#include <optional>

// The program's side of a ring: the records the daemon keeps of each occurrence that fell due,
// from the claim of the process it started to the user's choice saved. Every call names its ring
// by the registration's handle, so that one process may hold several rings at once; a ring is
// this process's once Claim() or TakeChosen() gave it, until Done() or KeepChoice().
class RingRecords {
public:
    virtual ~RingRecords() = default;

    // What started this process.
    virtual RingLaunch Launch() const = 0;
    // For a launch before its time: blocks until the time comes; false when the ring is not this
    // process's to make (changed, cancelled, started at its time by the daemon meanwhile), which
    // then ends without a sign.
    virtual bool WaitUntilDue(const RingLaunch& launch) = 0;
    // Takes the ring that `launch` names for this process: Taken, Repeat when another process
    // rings it or it is gone, ByHand for a launch by hand. A process started before its time
    // takes it only while the daemon's mark names it. A claim at its time that fails is Taken all
    // the same: a repeat that got there too rings once more at worst.
    virtual RingAnswer<LaunchClaim> Claim(const RingLaunch& launch) = 0;
    // The rings that wait to be rung, for a session's process to start a reminder for each;
    // the failure names a ring record that could not be read.
    virtual RingAnswer<QVector<MissedRing>> MissedRings() = 0;
    // The rings whose choice waits to be applied; the failure as MissedRings'.
    virtual RingAnswer<QVector<quint32>> ChosenRings() = 0;
    // Takes one for this process to apply, Done() once applied; nullopt when another process
    // applies it now, or did.
    virtual RingAnswer<std::optional<KeptChoice>> TakeChosen(quint32 ring) = 0;
    // Keeps the user's choice in `choice.ring`, this process's, when the alarm file could not take
    // it: no one rings it again, and the next process that can save applies it (TakeChosen). The
    // ring is then no longer this process's. A ring that is not this process's is a failure here:
    // the choice may be lost, and the user learns it.
    virtual RingAnswer<bool> KeepChoice(const KeptChoice& choice) = 0;
    // The user answered, and the choice is being saved (true), so that the ring is done should
    // this process end after the save; or the save failed (false), and it is to ring again.
    virtual RingAnswer<bool> MarkAnswered(quint32 ring, bool answered) = 0;
    // The ring's last step, once the user's choice is saved or nothing is left to ring; false when
    // it was not this process's any more (the alarm was deleted or switched off meanwhile).
    virtual RingAnswer<bool> Done(quint32 ring) = 0;
    // Keeps the id of the desktop notification this process shows for the ring, for the next
    // process to take down should this one be killed with it up.
    virtual RingAnswer<bool> KeepNotification(quint32 ring, quint32 id) = 0;
};
