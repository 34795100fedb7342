# SPDX-License-Identifier: GPL-3.0-or-later
# Run by the web build (cmake -P) after the program and the icons: puts the
# page's own files in the site, writes the service worker with the build's
# version and the list of the files it keeps, and the compressed copies.
#   SOURCE: web/; SITE: the site directory;
#   PAGE_FILES, ICONS: the page's files and the icons' names, separated by
#   spaces; WRITTEN_FILES: the page's files that the build wrote into the
#   site itself (kept and compressed like the others); VOICE_FILES: the
#   voice's files (read aloud), already in the site, which the service
#   worker keeps only once read aloud has fetched them.
separate_arguments(PAGE_FILES)
separate_arguments(WRITTEN_FILES)
separate_arguments(ICONS)
separate_arguments(VOICE_FILES)

foreach(name IN LISTS PAGE_FILES)
  get_filename_component(folder "${SITE}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SOURCE}/${name}" "${SITE}/${name}" ONLY_IF_DIFFERENT)
endforeach()

# The version names this build's files: a hash of every file the service
# worker keeps (which it also checks each file against), so any change to any of them makes a new version and the
# same files always make the same one.
set(KEPT ${PAGE_FILES} ${WRITTEN_FILES} tallybrook.js tallybrook.wasm ${ICONS})
set(fingerprints "")
foreach(name IN LISTS KEPT)
  if(NOT EXISTS "${SITE}/${name}")
    message(FATAL_ERROR "the site lacks ${name}")
  endif()
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND fingerprints "${name} ${hash}\n")
  list(APPEND kept_entries "${name}:${hash}")
endforeach()
set(voice_entries "")
foreach(name IN LISTS VOICE_FILES)
  file(SHA256 "${SITE}/${name}" hash)
  string(APPEND fingerprints "${name} ${hash}\n")
  list(APPEND voice_entries "${name}:${hash}")
endforeach()
string(SHA256 version "${fingerprints}")
string(SUBSTRING "${version}" 0 16 version)

file(READ "${SOURCE}/sw.js" worker)
string(JOIN " " kept_names ${kept_entries})
string(REPLACE "@BUILD_VERSION@" "${version}" worker "${worker}")
string(REPLACE "@KEPT_FILES@" "${kept_names}" worker "${worker}")
string(JOIN " " voice_names ${voice_entries})
string(REPLACE "@VOICE_KEPT@" "${voice_names}" worker "${worker}")
file(WRITE "${SITE}/sw.js.new" "${worker}")
file(COPY_FILE "${SITE}/sw.js.new" "${SITE}/sw.js" ONLY_IF_DIFFERENT)
file(REMOVE "${SITE}/sw.js.new")

# Compressed copies beside the text and the program, made again when the
# file is newer, kept only where they are smaller (the icons are compressed
# already): gzip for every browser, brotli as well where it is installed.
find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(BROTLI_PROGRAM brotli)
foreach(name IN LISTS PAGE_FILES WRITTEN_FILES VOICE_FILES ITEMS tallybrook.js tallybrook.wasm sw.js)
  set(file "${SITE}/${name}")
  file(SIZE "${file}" plain_size)
  set(encodings gz)
  if(BROTLI_PROGRAM)
    list(APPEND encodings br)
  endif()
  foreach(encoding IN LISTS encodings)
    set(packed "${file}.${encoding}")
    if(NOT "${file}" IS_NEWER_THAN "${packed}")
      continue()
    endif()
    if(encoding STREQUAL "gz")
      execute_process(COMMAND "${GZIP_PROGRAM}" -9 -n -c "${file}" OUTPUT_FILE "${packed}"
                      RESULT_VARIABLE status)
    else()
      execute_process(COMMAND "${BROTLI_PROGRAM}" -q 11 -f -o "${packed}" "${file}"
                      RESULT_VARIABLE status)
    endif()
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot compress ${name} (${status})")
    endif()
    file(SIZE "${packed}" packed_size)
    if(NOT packed_size LESS plain_size)
      file(REMOVE "${packed}")
    endif()
  endforeach()
endforeach()
