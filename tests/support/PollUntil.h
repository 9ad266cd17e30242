#pragma once

#include <QDeadlineTimer>
#include <functional>

// Looks at `done` every pollMs until it holds (true); false once the deadline has passed or
// `gaveUp` holds while `done` still does not.
bool PollUntil(const QDeadlineTimer& deadline, const std::function<bool()>& done,
               const std::function<bool()>& gaveUp = nullptr, int pollMs = 10);
