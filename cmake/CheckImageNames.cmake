# Script run by the build (cmake -P): fails when a C++ source names an image that the resources
# do not hold. KNOWN is a file of the known image names, one a line; SOURCES a file of source
# paths, one a line; STAMP is written when every name is known.
#   cmake -DKNOWN=<file> -DSOURCES=<file> -DSTAMP=<file> -P CheckImageNames.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var KNOWN SOURCES STAMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckImageNames.cmake needs -D${var}=<file>")
  endif()
endforeach()

file(STRINGS ${KNOWN} known)
file(STRINGS ${SOURCES} sources)
set(missing)
foreach(source ${sources})
  if(NOT EXISTS ${source})
    continue()
  endif()
  file(READ ${source} text)
  # A string literal that is a plain file name ending in .png, or a name literal followed by the
  # type literal "png" (a resource looked up by name and type, getPathForResource("Icon", "png")).
  # Names built at run time ("%s_prev.png", "text_bPathType%d.png") are not literals of these forms.
  set(names)
  string(REGEX MATCHALL "\"[A-Za-z0-9][A-Za-z0-9_.+-]*\\.png\"" literals "${text}")
  foreach(literal ${literals})
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" name "${literal}")
    list(APPEND names "${name}")
  endforeach()
  string(REGEX MATCHALL "\"[A-Za-z0-9][A-Za-z0-9_.+-]*\"[ \t\r\n]*,[ \t\r\n]*\"png\"" pairs "${text}")
  foreach(pair ${pairs})
    string(REGEX REPLACE "^\"([^\"]*)\".*$" "\\1.png" name "${pair}")
    list(APPEND names "${name}")
  endforeach()
  foreach(name ${names})
    if(NOT name IN_LIST known)
      list(APPEND missing "${source}: \"${name}\"")
    endif()
  endforeach()
endforeach()
if(missing)
  list(REMOVE_DUPLICATES missing)
  list(JOIN missing "\n  " lines)
  message(FATAL_ERROR "These images are named in the sources but are not resources of the build (add an SVG "
                      "source and list it in Resources/CMakeLists.txt):\n  ${lines}")
endif()
file(TOUCH ${STAMP})
