# The name list files of the application's resources (brush, eraser and background lists) and
# the checks that keep the lists, the brush presets, the images and the code that names them in
# step. A list is a text of white-space separated names; a brush name names the preset
# <name>.bru and the preview <name>_prev.png, a background name the image <name>.png.

# Longest names the application holds: brush names go into 64-byte records with ".bru" added
# (59 bytes), background names into a 512-byte buffer with ".png" added (507 bytes).
set(PELORIN_BRUSH_NAME_MAX 59)
set(PELORIN_BACKGROUND_NAME_MAX 507)

# pelorin_read_name_list(<out-var> <file>)
# The names of the list file, in order. A name the build could not pass on safely (characters
# other than letters, digits and "_.+-") stops the configuration.
function(pelorin_read_name_list out file)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The name list ${file} does not exist")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  string(REGEX MATCHALL "[^ \t\r\n]+" names "${text}")
  foreach(name ${names})
    if(NOT name MATCHES "^[A-Za-z0-9_.+-]+$")
      message(FATAL_ERROR "${file}: the name \"${name}\" holds characters other than letters, digits and _.+-")
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# pelorin_check_brush_list(<file> BRUSH_DIR <dir> [MIN_NAMES <n>])
# Every name of the list names a brush preset <dir>/<name>.bru (which the package is built from)
# and is at most PELORIN_BRUSH_NAME_MAX bytes long; the list holds at least MIN_NAMES names.
# Anything else stops the configuration.
function(pelorin_check_brush_list file)
  cmake_parse_arguments(ARG "" "BRUSH_DIR;MIN_NAMES" "" ${ARGN})
  pelorin_read_name_list(names ${file})
  list(LENGTH names count)
  if(ARG_MIN_NAMES AND count LESS ARG_MIN_NAMES)
    message(FATAL_ERROR "${file} holds ${count} names; it needs at least ${ARG_MIN_NAMES}")
  endif()
  foreach(name ${names})
    string(LENGTH "${name}" length)
    if(length GREATER PELORIN_BRUSH_NAME_MAX)
      message(FATAL_ERROR "${file}: the brush name \"${name}\" is longer than ${PELORIN_BRUSH_NAME_MAX} bytes")
    endif()
    if(NOT EXISTS ${ARG_BRUSH_DIR}/${name}.bru)
      message(FATAL_ERROR "${file}: the brush \"${name}\" has no preset ${ARG_BRUSH_DIR}/${name}.bru")
    endif()
  endforeach()
endfunction()

# pelorin_check_background_list(<file> FIRST <name> IMAGES <name>.png ...)
# The list starts with FIRST, and every name is at most PELORIN_BACKGROUND_NAME_MAX bytes long
# and names one of the images given. Anything else stops the configuration.
function(pelorin_check_background_list file)
  cmake_parse_arguments(ARG "" "FIRST" "IMAGES" ${ARGN})
  pelorin_read_name_list(names ${file})
  list(GET names 0 first)
  if(NOT first STREQUAL ARG_FIRST)
    message(FATAL_ERROR "${file} must start with \"${ARG_FIRST}\" (the entry that clears the background)")
  endif()
  foreach(name ${names})
    string(LENGTH "${name}" length)
    if(length GREATER PELORIN_BACKGROUND_NAME_MAX)
      message(FATAL_ERROR "${file}: the background name \"${name}\" is longer than ${PELORIN_BACKGROUND_NAME_MAX} bytes")
    endif()
    if(NOT "${name}.png" IN_LIST ARG_IMAGES)
      message(FATAL_ERROR "${file}: the background \"${name}\" has no image ${name}.png")
    endif()
  endforeach()
endfunction()

# pelorin_check_image_names(<target> SOURCE_DIRS <dir> ... IMAGES <name>.png ... [NOT_RESOURCES <name>.png ...])
# Adds the target <target>, built with ALL, that reads the C++ sources under the folders and fails
# the build when a source names an image ("<name>.png" as a string literal, or "<name>", "png" as
# a resource looked up by name and type) that is neither one of IMAGES nor one of NOT_RESOURCES
# (files the code makes itself, which are no resources). It runs again whenever a source changes.
function(pelorin_check_image_names target)
  cmake_parse_arguments(ARG "" "" "SOURCE_DIRS;IMAGES;NOT_RESOURCES" ${ARGN})
  set(sources)
  foreach(dir ${ARG_SOURCE_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.mm ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  list(SORT sources)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckImageNames.cmake)
  set(known ${ARG_IMAGES} ${ARG_NOT_RESOURCES})
  list(REMOVE_DUPLICATES known)
  list(JOIN known "\n" known_text)
  list(JOIN sources "\n" sources_text)
  file(CONFIGURE OUTPUT ${work}/known.txt CONTENT "${known_text}\n" @ONLY)
  file(CONFIGURE OUTPUT ${work}/sources.txt CONTENT "${sources_text}\n" @ONLY)
  add_custom_command(OUTPUT ${work}/checked.stamp
    COMMAND ${CMAKE_COMMAND} -DKNOWN=${work}/known.txt -DSOURCES=${work}/sources.txt -DSTAMP=${work}/checked.stamp
            -P ${script}
    DEPENDS ${sources} ${work}/known.txt ${work}/sources.txt ${script}
    COMMENT "Checking that every image the sources name is a resource"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${work}/checked.stamp)
endfunction()
