// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// The longest a test waits for another process, a window or a reply: generous, for a loaded
// two-core machine running the whole suite at once.
inline constexpr int TestWaitMs = 30000;

// Runs the event loop until `done` holds (true), or until the time is up or `gaveUp` holds
// (false), looking every pollMs: a look that runs a tool should not crowd a loaded machine.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = TestWaitMs,
               const std::function<bool()>& gaveUp = nullptr, int pollMs = 10);
