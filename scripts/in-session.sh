#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a session of its own: the bus, sound server, display, window manager and
# notification server of session.sh, started for it alone and ended once it has ended, so that
# tests that change the sink's volume, own the screen saver service or the keyboard focus run
# side by side. Answers the command's exit status. CTest runs each end-to-end test through it.
# shellcheck source=session.sh
. "$(dirname "$0")/session.sh"
"$@"
