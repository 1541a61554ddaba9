# Interface images are our own drawings, kept as SVG sources and rendered to PNG at build time
# with rsvg-convert (Debian librsvg2-bin), each at the size its SVG gives.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

# pelorin_svg_images(<target> SOURCE_DIR <dir> OUTPUT_DIR <dir> IMAGES <name>.png ...)
# Adds the target <target>, built with ALL, that renders <SOURCE_DIR>/<name>.svg to
# <OUTPUT_DIR>/<name>.png for every image named. An image without its SVG source stops the
# configuration, so the build never lacks an image that the code names.
function(pelorin_svg_images target)
  cmake_parse_arguments(ARG "" "SOURCE_DIR;OUTPUT_DIR" "IMAGES" ${ARGN})
  set(outputs)
  foreach(image ${ARG_IMAGES})
    string(REGEX REPLACE "\\.png$" "" stem "${image}")
    set(svg ${ARG_SOURCE_DIR}/${stem}.svg)
    if(NOT EXISTS ${svg})
      message(FATAL_ERROR "The interface image ${image} has no source ${svg}")
    endif()
    add_custom_command(OUTPUT ${ARG_OUTPUT_DIR}/${image}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR}
      COMMAND ${RSVG_CONVERT} --format=png --output=${ARG_OUTPUT_DIR}/${image} ${svg}
      DEPENDS ${svg}
      VERBATIM)
    list(APPEND outputs ${ARG_OUTPUT_DIR}/${image})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

# pelorin_generated_svg_images(<target> GENERATOR <executable target> SVG_DIR <dir> OUTPUT_DIR <dir>
#                              IMAGES <name>.png ...)
# For pictures computed from data rather than drawn: the generator, run as `<generator> <SVG_DIR>`,
# writes <SVG_DIR>/<name>.svg for every image named, and each is rendered to <OUTPUT_DIR>/<name>.png
# as above. Adds the target <target>, built with ALL. An SVG the generator does not write fails
# the build.
function(pelorin_generated_svg_images target)
  cmake_parse_arguments(ARG "" "GENERATOR;SVG_DIR;OUTPUT_DIR" "IMAGES" ${ARGN})
  set(sources)
  set(outputs)
  foreach(image ${ARG_IMAGES})
    string(REGEX REPLACE "\\.png$" "" stem "${image}")
    list(APPEND sources ${ARG_SVG_DIR}/${stem}.svg)
  endforeach()
  add_custom_command(OUTPUT ${sources}
    COMMAND ${ARG_GENERATOR} ${ARG_SVG_DIR}
    DEPENDS ${ARG_GENERATOR}
    VERBATIM)
  foreach(image ${ARG_IMAGES})
    string(REGEX REPLACE "\\.png$" "" stem "${image}")
    add_custom_command(OUTPUT ${ARG_OUTPUT_DIR}/${image}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIR}
      COMMAND ${RSVG_CONVERT} --format=png --output=${ARG_OUTPUT_DIR}/${image} ${ARG_SVG_DIR}/${stem}.svg
      DEPENDS ${ARG_SVG_DIR}/${stem}.svg
      VERBATIM)
    list(APPEND outputs ${ARG_OUTPUT_DIR}/${image})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
