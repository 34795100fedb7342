# Icons made from the program's own title screen (the window takes its icon
# from them too), the install rules (GNUInstallDirs) and the Debian package
# (cpack -G DEB).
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

# --- Manual page -------------------------------------------------------------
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

# --- Install -----------------------------------------------------------------
install(TARGETS tallybrook RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tallybrook_window LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tallybrook)
install(FILES data/org.tallybrook.tallybrook.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/org.tallybrook.tallybrook.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS ICON_SIZES)
  install(FILES ${ICONS_DIR}/${size}x${size}/apps/tallybrook.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md NOTICE doc/TLYB.DOC DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- Debian package ----------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallybrook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tallybrook developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mathematics tutor for children in grades 1 and 2")
# The package's long description; CPack puts the summary above it and
# indents its lines as Debian's control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tallybrook 1+2 teaches counting and number patterns, addition, subtraction\n\
and multiplication, which number is more, telling the time, fractions and\n\
word problems. A child signs in by name and works through sets of four\n\
problems; three or four right answers move the child up a level. Parents\n\
and teachers can follow each child's progress and change levels.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Tallybrook developers <developers@tallybrook.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
