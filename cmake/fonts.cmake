# SPDX-License-Identifier: GPL-3.0-or-later
# The fonts, converted at build time by the host tools:
#   TRIPLEX_CPP        the stroked font, from the Hershey outlines;
#   TEXT_FONT_SOURCES  the text screen's fonts, 8x16 (VGA and the other
#                      400-line adapters), 8x14 (EGA, Hercules, monochrome)
#                      and 8x8 (CGA), from the console fonts; a character
#                      missing from the first font comes from the second.
set(HERSHEY_TRIPLEX "/usr/share/hershey-fonts/rowmant.jhf" CACHE FILEPATH "Hershey Roman Triplex outlines")
set(CONSOLE_FONTS "/usr/share/consolefonts" CACHE PATH "Console fonts (console-setup-linux)")
set(GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)

set(TRIPLEX_CPP ${GENERATED_DIR}/triplex_font.cpp)
add_custom_command(
  OUTPUT ${TRIPLEX_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GENERATED_DIR}
  COMMAND hershey_to_cpp ${HERSHEY_TRIPLEX} ${TRIPLEX_CPP}
  DEPENDS hershey_to_cpp ${HERSHEY_TRIPLEX}
  COMMENT "Converting the Triplex outlines")

set(TEXT_FONT_SOURCES)
foreach(height 16 14 8)
  set(out ${GENERATED_DIR}/text_font_8x${height}.cpp)
  set(fonts ${CONSOLE_FONTS}/Uni2-VGA${height}.psf.gz ${CONSOLE_FONTS}/FullGreek-VGA${height}.psf.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GENERATED_DIR}
    COMMAND psf_to_cpp ${out} text_font_8x${height} ${fonts}
    DEPENDS psf_to_cpp ${fonts}
    COMMENT "Converting the ${height}-line console font")
  list(APPEND TEXT_FONT_SOURCES ${out})
endforeach()

# The fonts are compiled in src/platform/; this target makes them first.
add_custom_target(tb_fonts DEPENDS ${TRIPLEX_CPP} ${TEXT_FONT_SOURCES})
