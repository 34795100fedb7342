# SPDX-License-Identifier: GPL-3.0-or-later
# The message catalogs, converted at build time by the host tool
# catalog_to_cpp: po/tallybrook.pot (the English texts, extracted by
# scripts/update-po.sh) and one po/LANG.po for each language that
# po/LINGUAS lists, into CATALOGS_CPP.
set(PO_DIR ${PROJECT_SOURCE_DIR}/po)
file(STRINGS ${PO_DIR}/LINGUAS linguas REGEX "^[^#]")
string(REPLACE " " ";" linguas "${linguas}")
set(CATALOG_ARGS)
set(CATALOG_FILES ${PO_DIR}/tallybrook.pot)
foreach(lang IN LISTS linguas)
  if(lang)
    list(APPEND CATALOG_ARGS ${lang}=${PO_DIR}/${lang}.po)
    list(APPEND CATALOG_FILES ${PO_DIR}/${lang}.po)
  endif()
endforeach()
set(CATALOGS_CPP ${CMAKE_BINARY_DIR}/generated/catalogs.cpp)
add_custom_command(
  OUTPUT ${CATALOGS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND catalog_to_cpp ${CATALOGS_CPP} ${PO_DIR}/tallybrook.pot ${CATALOG_ARGS}
  DEPENDS catalog_to_cpp ${CATALOG_FILES} ${PO_DIR}/LINGUAS
  COMMENT "Compiling the message catalogs")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PO_DIR}/LINGUAS)
# The catalogs are compiled in src/language/; this target makes them first.
add_custom_target(tb_catalogs DEPENDS ${CATALOGS_CPP})
