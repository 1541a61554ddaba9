# Builds the minimal program of the README ("Using libkestrum from another program") as it stands
# there, against the source tree's header and the built library, and runs it where it makes no
# OpenGL context: no canvas opens, every call on the null handle is refused, and the program
# must end cleanly (status 0, after the library has said why it opened no canvas).
# Arguments: README, SOURCE_DIR, LIBRARY_DIR, RESOURCES, WORK_DIR, C_COMPILER, SANITIZE (the
# sanitizer option the library was built with, or empty).
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

file(READ ${README} readme)
string(FIND "${readme}" "A minimal program" intro)
if(intro EQUAL -1)
  message(FATAL_ERROR "the README has no minimal program")
endif()
string(SUBSTRING "${readme}" ${intro} -1 rest)
string(FIND "${rest}" "```c\n" open)
if(open EQUAL -1)
  message(FATAL_ERROR "the README's minimal program has no C block")
endif()
math(EXPR start "${open} + 5")
string(SUBSTRING "${rest}" ${start} -1 rest)
string(FIND "${rest}" "```" close)
string(SUBSTRING "${rest}" 0 ${close} program)
# The installed resources the README names are the build's here.
string(REPLACE "/opt/Pelorin/Resources" "${RESOURCES}" program "${program}")
file(WRITE ${WORK_DIR}/example.c "${program}")

function(run what)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(errors "${err}" PARENT_SCOPE)
endfunction()

separate_arguments(sanitize UNIX_COMMAND "${SANITIZE}")
run("compiling the README's program" ${C_COMPILER} -std=c99 -Wall -Wextra ${sanitize} -I${SOURCE_DIR}
    example.c -L${LIBRARY_DIR} -lkestrum -Wl,-rpath,${LIBRARY_DIR} -o example)
run("the README's program without an OpenGL context" ${WORK_DIR}/example)
if(NOT errors MATCHES "no OpenGL context is current")
  message(FATAL_ERROR "the program did not run without a context as meant:\n${errors}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
