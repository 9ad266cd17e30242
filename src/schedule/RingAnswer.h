// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What a call on the ring records answers: its value, and why the records could not be read or
// changed as asked (the store's words, English, for the log and the details). A call that the
// ring's state does not take is no failure: it changes nothing and answers its "no" (false,
// nullopt). A failed call answers its "no" too, but for a list, which holds what could be read.
template <typename T> struct RingAnswer {
    T value{};
    QString failure; // empty: the records could be read and changed

    bool Failed() const { return !failure.isEmpty(); }
};
