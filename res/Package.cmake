# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (scripts/package.sh): `cpack -G DEB` in a build configured with
# -DTINDREL_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr.
set(TINDREL_MAINTAINER "The Tindrel developers <tindrel@users.noreply.github.com>")
if(TINDREL_PACKAGE)
    string(TIMESTAMP TINDREL_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in debian/changelog @ONLY)
    # Debian wants it compressed at the highest level, without a name or time in the header.
    execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/debian/changelog
        RESULT_VARIABLE gzip_result)
    if(NOT gzip_result EQUAL 0)
        message(FATAL_ERROR "gzip could not compress the changelog")
    endif()
    install(FILES ${CMAKE_BINARY_DIR}/debian/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tindrel)
endif()

if(TINDREL_PACKAGE)
    # The compilers' and libraries' version notes in .comment, which Debian's own strip removes
    # and CPack's leaves.
    install(CODE "set(tindrel_package_bindir \"${CMAKE_INSTALL_BINDIR}\")
        set(tindrel_objcopy \"${CMAKE_OBJCOPY}\")")
    install(CODE [[
        foreach(program tindrel tindrel-scheduler)
            execute_process(COMMAND "${tindrel_objcopy}" --remove-section=.comment
                "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${tindrel_package_bindir}/${program}"
                RESULT_VARIABLE failed)
            if(failed)
                message(FATAL_ERROR "objcopy could not clean ${program}")
            endif()
        endforeach()
    ]])
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tindrel)
set(CPACK_PACKAGE_VENDOR "The Tindrel developers")
set(CPACK_PACKAGE_CONTACT "${TINDREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "alarm clock for the desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Tindrel keeps a list of named alarms, each with a time of day, an optional\n"
    "day and month (every day, monthly or yearly), a text and a sound. At an\n"
    "alarm's time it wakes the display and plays the sound while its volume\n"
    "rises, until the alarm is dismissed or snoozed. A small scheduler daemon of\n"
    "its own starts it at each alarm's time, also when its window is closed.\n"
    "The interface is in Russian and English, as the desktop's language asks.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The login entry goes to /etc, outside the prefix: the install runs under DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/tindrel/tindrel")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Plugins that shlibdeps cannot see: Wayland, the SVG icon; the texts of Qt's own dialogs in the
# desktop's language.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcap2-bin, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles
    ${CMAKE_CURRENT_LIST_DIR}/debian/postinst
    ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
