# SPDX-License-Identifier: GPL-3.0-or-later
# Run by the build (cmake -P): shows the title screen of the freshly built
# program headless, takes its screenshot and cuts the icons out of it.
#   PROGRAM, MAKE_ICONS: the two programs; WORK: a scratch directory;
#   ICONS: where the sizes go (NxN/apps/tallybrook.png);
#   SIZES: the sizes (make_icons' SIZE arguments, maskable-N among them),
#          make_icons' own list when not given.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/no-keys.txt" "")
execute_process(COMMAND "${PROGRAM}" --records "${WORK}/records.dat" --new-records
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot make the records for the title screen (${status})")
endif()
# The script is used up at the first key the program waits for, the Num Lock
# reminder under the title: status 3, and the screenshot of that moment.
execute_process(COMMAND "${PROGRAM}" --headless --records "${WORK}/records.dat"
                        --keys "${WORK}/no-keys.txt" --screenshots "${WORK}/shots"
                OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 3 OR NOT EXISTS "${WORK}/shots/0001.png")
  message(FATAL_ERROR "the title screen was not shown (${status})")
endif()
# The 96-pixel square round "1+2" of the VGA title, framed in the colour of
# the title's frame.
separate_arguments(SIZES)
execute_process(COMMAND "${MAKE_ICONS}" "${WORK}/shots/0001.png" 393 161 96 50 145 "${ICONS}" ${SIZES}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_icons failed (${status})")
endif()
