# Warnings for the project's own code. Format strings are always checked.
set(PELORIN_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wformat=2 -Werror=format-security -Werror=format)
function(pelorin_warnings target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:${PELORIN_WARNINGS}>)
endfunction()

# A target whose folders hold no sources yet still builds: it gets one empty unit.
function(pelorin_nonempty out_var name)
  set(srcs ${${out_var}})
  if(NOT srcs)
    set(stub "${CMAKE_BINARY_DIR}/empty/${name}.cpp")
    if(NOT EXISTS "${stub}")
      file(WRITE "${stub}" "// ${name} has no sources yet\n")
    endif()
    set(${out_var} "${stub}" PARENT_SCOPE)
  endif()
endfunction()
