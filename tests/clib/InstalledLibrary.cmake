# Installs the build into a scratch prefix and builds a C program the way another program
# would: the installed header, `pkg-config kestrum` for the flags, the installed library.
# Then the program opens a canvas with the installed resources. Fails on the first problem.
# Arguments: BUILD_DIR, WORK_DIR, SOURCE, C_COMPILER, SANITIZE (the sanitizer option the library
# was built with, or empty).
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f Pelorin lib/libkestrum.so Resources/brush.dat Resources/normal.vsh
          PlugIns/PelorinPlugin_DrawGraphic/PelorinPlugin_DrawGraphic.so
          include/kestrum/kestrum.h lib/pkgconfig/kestrum.pc)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "the installed tree lacks ${f}")
  endif()
endforeach()

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run("pkg-config --cflags --libs kestrum" pkg-config --cflags --libs kestrum)
separate_arguments(kestrum_flags UNIX_COMMAND "${output}")
run("pkg-config --libs egl" pkg-config --libs egl)
separate_arguments(egl_flags UNIX_COMMAND "${output}")
run("pkg-config --variable=libdir kestrum" pkg-config --variable=libdir kestrum)
set(libdir "${output}")
run("pkg-config --variable=resourcedir kestrum" pkg-config --variable=resourcedir kestrum)
set(resources "${output}")

run("compiling the C program" ${C_COMPILER} -std=c99 -Wall -Wextra -Wpedantic -Werror ${SANITIZE} ${SOURCE}
    ${kestrum_flags} ${egl_flags} -Wl,-rpath,${libdir} -o ${WORK_DIR}/open_canvas)
run("the C program" ${WORK_DIR}/open_canvas ${resources} ${WORK_DIR})
if(NOT output MATCHES "[\r\n]ok$")
  message(FATAL_ERROR "the C program said: ${output}")
endif()
# It must have used the installed library, not the build's.
run("ldd" ldd ${WORK_DIR}/open_canvas)
if(NOT output MATCHES "libkestrum.so => ${prefix}/lib/")
  message(FATAL_ERROR "the program did not load the installed library:\n${output}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
