# SPDX-License-Identifier: GPL-3.0-or-later
# Run by the build (cmake -P): a child signs in on fresh records of the
# freshly built program, headless, and the main menu's screenshot is kept
# for the AppStream metadata.
#   PROGRAM: the program; WORK: a scratch directory; SHOT: the PNG to write.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${PROGRAM}" --records "${WORK}/records.dat" --new-records
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot make the records for the screenshot (${status})")
endif()
# Past the title, Ann Lee signs in for the first time; the script is used up
# at the main menu (status 3), whose screenshot is the last one.
file(WRITE "${WORK}/keys.txt" "Space \"Ann\" Enter \"Lee\" Enter \"y\" Space\n")
execute_process(COMMAND "${PROGRAM}" --headless --records "${WORK}/records.dat"
                        --keys "${WORK}/keys.txt" --screenshots "${WORK}/shots"
                OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
file(GLOB shots "${WORK}/shots/*.png")
list(SORT shots)
list(LENGTH shots count)
if(NOT status EQUAL 3 OR count EQUAL 0)
  message(FATAL_ERROR "the main menu was not shown (${status})")
endif()
list(GET shots -1 last)
# Only some generators make a custom command's output folder for it.
get_filename_component(shot_dir "${SHOT}" DIRECTORY)
file(MAKE_DIRECTORY "${shot_dir}")
file(COPY_FILE "${last}" "${SHOT}")
