# SPDX-License-Identifier: GPL-3.0-or-later
# Run by `cmake --install` with the prefix of this install. Writes the desktop entry, the
# scheduler's autostart entry and its systemd user unit straight into their places (under
# DESTDIR), so nothing is written anywhere else.
#
# Where they go:
# - the autostart entry: /etc/xdg/autostart for the /usr prefix (session managers read it there),
#   else <prefix>/etc/xdg/autostart;
# - the unit: <prefix>/lib/systemd/user for /usr and /usr/local, where the user manager looks;
#   else <prefix>/share/systemd/user, which it finds through $XDG_DATA_HOME or $XDG_DATA_DIRS.

function(tindrel_full_path dir result)
    if(IS_ABSOLUTE "${dir}")
        set(${result} "${dir}" PARENT_SCOPE)
    else()
        set(${result} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

# Inside double quotes a desktop entry and a unit take every character but these literally.
function(tindrel_check_quotable path)
    if(path MATCHES "[\"`$\\\\%\n]")
        message(FATAL_ERROR "cannot name ${path} in a desktop entry or unit: choose a prefix "
            "without \", `, $, \\ or %")
    endif()
endfunction()

function(tindrel_write_entry template destination name)
    file(READ "${TINDREL_RES}/${template}" text)
    string(CONFIGURE "${text}" text @ONLY)
    string(APPEND text "${ARGN}")
    set(path "${destination}/${name}")
    message(STATUS "Installing: $ENV{DESTDIR}${path}")
    file(WRITE "$ENV{DESTDIR}${path}" "${text}")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${path}")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

tindrel_full_path("${TINDREL_BINDIR}" bindir)
tindrel_full_path("${TINDREL_DATADIR}" datadir)
set(TINDREL_PROGRAM "${bindir}/tindrel")
set(TINDREL_SCHEDULER "${bindir}/tindrel-scheduler")
tindrel_check_quotable("${bindir}")

if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(autostart_dir "/etc/xdg/autostart")
else()
    set(autostart_dir "${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart")
endif()
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?$")
    set(unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/user")
else()
    set(unit_dir "${datadir}/systemd/user")
endif()
# With the unit enabled, systemd's autostart generator leaves this entry to the unit; session
# managers that start entries themselves ignore the key, and there the unit's target never comes.
set(skip "")
if(TINDREL_USER_UNIT_ENABLED)
    set(skip "X-systemd-skip=true\n")
endif()

tindrel_write_entry("${TINDREL_APP_ID}.desktop.in" "${datadir}/applications"
    "${TINDREL_APP_ID}.desktop")
tindrel_write_entry("tindrel-scheduler.desktop.in" "${autostart_dir}" "tindrel-scheduler.desktop"
    "${skip}")
tindrel_write_entry("tindrel-scheduler.service.in" "${unit_dir}" "tindrel-scheduler.service")
