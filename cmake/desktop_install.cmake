# SPDX-License-Identifier: GPL-3.0-or-later
# Icons made from the program's own title screen (the window takes its icon
# from them too), the screenshot of the AppStream metadata, the install rules
# (GNUInstallDirs) and the Debian packages (cpack -G DEB): tallybrook for a
# family's computer, tallybrook-server for a school's.
include(GNUInstallDirs)

# --- Icons -------------------------------------------------------------------
# The program shows its title screen headless; make_icons cuts the icons out
# of the screenshot. They lie in icons/ beside the program, where its window
# finds its own icon before it is installed.
set(ICONS_DIR ${CMAKE_BINARY_DIR}/icons)
set(ICON_SIZES 16 22 24 32 48 64 128 256)
set(ICON_FILES)
foreach(size IN LISTS ICON_SIZES)
  list(APPEND ICON_FILES ${ICONS_DIR}/${size}x${size}/apps/tallybrook.png)
endforeach()
add_custom_command(
  OUTPUT ${ICON_FILES}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tallybrook> -DMAKE_ICONS=$<TARGET_FILE:make_icons>
          -DWORK=${CMAKE_BINARY_DIR}/icon-shot -DICONS=${ICONS_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/make_icons.cmake
  DEPENDS tallybrook make_icons ${CMAKE_SOURCE_DIR}/cmake/make_icons.cmake
  COMMENT "Making the icons from the title screen")
add_custom_target(tallybrook_icons ALL DEPENDS ${ICON_FILES})

# --- AppStream metadata and its screenshot -----------------------------------
# The program's main menu, shown headless. The metadata names the screenshot
# by its address on the project's web site, where it is published beside the
# page; the package keeps a copy among its documents.
set(TALLYBROOK_WEB_ADDRESS "https://tallybrook.invalid/" CACHE STRING
  "Where the project's web site is published (ending in /); the AppStream screenshot lies under it")
set(SCREENSHOT ${CMAKE_BINARY_DIR}/screenshots/main-menu.png)
add_custom_command(
  OUTPUT ${SCREENSHOT}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tallybrook> -DWORK=${CMAKE_BINARY_DIR}/screenshot-run
          -DSHOT=${SCREENSHOT} -P ${CMAKE_SOURCE_DIR}/cmake/make_screenshot.cmake
  DEPENDS tallybrook ${CMAKE_SOURCE_DIR}/cmake/make_screenshot.cmake
  COMMENT "Making the screenshot of the main menu")
add_custom_target(tallybrook_screenshot ALL DEPENDS ${SCREENSHOT})
set(METAINFO ${CMAKE_BINARY_DIR}/org.tallybrook.tallybrook.metainfo.xml)
configure_file(data/org.tallybrook.tallybrook.metainfo.xml.in ${METAINFO} @ONLY)

# --- Manual page and changelog ------------------------------------------------
find_program(GZIP_PROGRAM gzip)
set(MANUAL_PAGE ${CMAKE_SOURCE_DIR}/doc/tallybrook.6)
if(GZIP_PROGRAM)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/tallybrook.6.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${MANUAL_PAGE} > ${CMAKE_BINARY_DIR}/tallybrook.6.gz
    DEPENDS ${MANUAL_PAGE}
    COMMENT "Compressing the manual page")
  add_custom_target(tallybrook_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/tallybrook.6.gz)
  set(MANUAL_PAGE ${CMAKE_BINARY_DIR}/tallybrook.6.gz)
endif()
# The Debian changelog: of a package that is its own upstream, changelog.gz.
set(DEBIAN_CHANGELOG ${CMAKE_SOURCE_DIR}/packaging/changelog)
if(GZIP_PROGRAM)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${DEBIAN_CHANGELOG} > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${DEBIAN_CHANGELOG}
    COMMENT "Compressing the changelog")
  add_custom_target(tallybrook_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
  set(DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/changelog.gz)
endif()

# --- Install -----------------------------------------------------------------
# Two components, one Debian package each: "program" (tallybrook: the program,
# its window module, menu entry, icons, AppStream metadata, manual page and
# documents) and "server" (tallybrook-server: the school server, its manual
# page, its systemd unit and the page it serves). A family's computer needs
# none of the server's libraries. Every rule names its component; one that
# named none would be left out of both packages.
#
# A stripped install (the package's) drops the compilers' version notes from
# the binaries too, as Debian's own packages do.
function(tb_install_without_notes component)
  if(CMAKE_OBJCOPY)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        foreach(file ${ARGN})
          execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\")
        endforeach()
      endif()" COMPONENT ${component})
  endif()
endfunction()

install(TARGETS tallybrook RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(TARGETS tallybrook_window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tallybrook COMPONENT program)
tb_install_without_notes(program ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:tallybrook>
                         ${CMAKE_INSTALL_LIBDIR}/tallybrook/$<TARGET_FILE_NAME:tallybrook_window>)
install(FILES data/org.tallybrook.tallybrook.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT program)
install(FILES ${METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT program)
foreach(size IN LISTS ICON_SIZES)
  install(FILES ${ICONS_DIR}/${size}x${size}/apps/tallybrook.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps COMPONENT program)
endforeach()
install(FILES ${MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT program)
install(FILES README.md NOTICE doc/TLYB.DOC packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT program)
# The README's pages, where its links find them.
install(FILES doc/desktop.md doc/keys.md doc/languages.md doc/page.md doc/records.md doc/report.md doc/school-server.md doc/tests.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc COMPONENT program)
install(FILES ${DEBIAN_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog.gz COMPONENT program)
install(FILES ${SCREENSHOT} DESTINATION ${CMAKE_INSTALL_DOCDIR}/screenshots COMPONENT program)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  install(FILES packaging/tallybrook.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME tallybrook COMPONENT program)
endif()

# --- The school server ---------------------------------------------------------
# The server, its manual page and its systemd unit; the web page it serves
# is installed from a web build given in TALLYBROOK_WEB_SITE
# (build-web/site), which the native build cannot make itself.
set(TALLYBROOK_WEB_SITE "" CACHE PATH "A built web page (build-web/site) to install for the school server")
if(TARGET tallybrook-server)
  install(TARGETS tallybrook-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  tb_install_without_notes(server ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:tallybrook-server>)
  set(SERVER_MANUAL_PAGE ${CMAKE_SOURCE_DIR}/doc/tallybrook-server.8)
  if(GZIP_PROGRAM)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/tallybrook-server.8.gz
      COMMAND ${GZIP_PROGRAM} -9 -n -c ${SERVER_MANUAL_PAGE} > ${CMAKE_BINARY_DIR}/tallybrook-server.8.gz
      DEPENDS ${SERVER_MANUAL_PAGE}
      COMMENT "Compressing the server's manual page")
    add_custom_target(tallybrook_server_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/tallybrook-server.8.gz)
    set(SERVER_MANUAL_PAGE ${CMAKE_BINARY_DIR}/tallybrook-server.8.gz)
  endif()
  install(FILES ${SERVER_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server)
  # Every Debian package has its own copyright file and changelog, in a
  # document folder named after it.
  install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tallybrook-server COMPONENT server)
  install(FILES ${DEBIAN_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tallybrook-server
          RENAME changelog.gz COMPONENT server)
  # Debian 12 keeps the units of packages in /lib/systemd/system. The unit
  # runs /usr/bin/tallybrook-server, so it goes only with that prefix (the
  # package's): an install by hand to another prefix stays inside it.
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    install(FILES data/tallybrook-server.service DESTINATION /lib/systemd/system COMPONENT server)
  endif()
  if(TALLYBROOK_WEB_SITE)
    install(DIRECTORY ${TALLYBROOK_WEB_SITE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tallybrook/site COMPONENT server)
  endif()
endif()

# --- Debian packages -----------------------------------------------------------
# One package per component, each with the dependencies that dpkg-shlibdeps
# finds in its own binaries, named NAME_VERSION_ARCH.deb. Each package's
# description opens with its summary line.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallybrook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tallybrook developers")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL program)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tallybrook developers <developers@tallybrook.invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME tallybrook)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
# Read aloud (--speech) loads espeak-ng when it is asked for; without it the
# program says so and plays silently.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS libespeak-ng1)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION
  "mathematics tutor for children in grades 1 and 2\n\
Tallybrook 1+2 teaches counting and number patterns, addition, subtraction\n\
and multiplication, which number is more, telling the time, fractions and\n\
word problems. A child signs in by name and works through sets of four\n\
problems; three or four right answers move the child up a level. Parents\n\
and teachers can follow each child's progress and change levels.\n\
.\n\
For schools, the package tallybrook-server serves the program as a web page\n\
to every classroom device and keeps every class's records.")

if(TARGET tallybrook-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
  set(CPACK_DEBIAN_SERVER_PACKAGE_NAME tallybrook-server)
  set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION education)
  set(CPACK_DEBIAN_SERVER_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "school server for the Tallybrook 1+2 mathematics tutor\n\
Tallybrook 1+2 teaches children in grades 1 and 2 counting, addition,\n\
subtraction and multiplication, telling the time, fractions and word\n\
problems. This server serves it as a web page to every classroom device and\n\
keeps every class's records (SQLite, or PostgreSQL for a district), with a\n\
teacher's page for class lists, reports and records files. A child opens\n\
the class's address and taps their own name.\n\
.\n\
A systemd unit runs the server on this machine only, for a web server with\n\
HTTPS in front of it.")
endif()
include(CPack)
