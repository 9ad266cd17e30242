// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlarmEdit.h"

namespace {
// An edit that returns a field to the shown value counts as no change, so it cannot overwrite what
// the file holds by then.
template <typename T> std::optional<T> IfChanged(const T& shown, const T& edited) {
    return shown == edited ? std::nullopt : std::optional<T>(edited);
}

template <typename T> void Apply(const std::optional<T>& field, T& target) {
    if (field)
        target = *field;
}

// Only the time of day of an alarm's time counts.
bool SameTimeOfDay(const DateTime& a, const DateTime& b) {
    return a.Hour() == b.Hour() && a.Minute() == b.Minute() && a.Second() == b.Second();
}
} // namespace

AlarmEdit AlarmEdit::Between(const Alarm& shown, const Alarm& edited) {
    AlarmEdit edit;
    edit.name = IfChanged(shown.name, edited.name);
    edit.text = IfChanged(shown.text, edited.text);
    edit.file = IfChanged(shown.file, edited.file);
    // A difference in the date part alone leaves the time unset. Once the time of day differs, the
    // whole edited DateTime is taken, its date included.
    if (!SameTimeOfDay(shown.time, edited.time))
        edit.time = edited.time;
    edit.state = IfChanged(shown.state, edited.state);
    edit.month = IfChanged(shown.month, edited.month);
    edit.day = IfChanged(shown.day, edited.day);
    return edit;
}

// A field without a value leaves its target alone, so an edit with nothing set changes nothing.
// The handle is not among the fields and stays the alarm's own.
void AlarmEdit::ApplyTo(Alarm& alarm) const {
    Apply(name, alarm.name);
    Apply(text, alarm.text);
    Apply(file, alarm.file);
    Apply(time, alarm.time);
    Apply(state, alarm.state);
    Apply(month, alarm.month);
    Apply(day, alarm.day);
}
