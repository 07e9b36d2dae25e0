# Installs the build into a fresh prefix and fails unless the prefix holds lib/libwendrel.so
# alone, with no RUNPATH or RPATH, needing only the host's libraries (HOST_LIBRARIES,
# separated by '|') and system libraries that the system's loader cache knows and that
# SYSTEM_LIBRARIES (regular expressions of whole names, separated by '|') names, and unless the
# stand-in HOST loads the installed file and lists its addons, run as the README's integrator
# runs it: with no library path, the host's own libraries loaded with it.
#
#   cmake -DBUILD_DIR= -DPREFIX= -DREADELF= -DLDCONFIG= -DHOST_LIBRARIES= -DSYSTEM_LIBRARIES=
#         -DHOST= -P this
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the install failed:\n${output}")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
if(NOT installed STREQUAL "lib/libwendrel.so")
  message(FATAL_ERROR "the install holds \"${installed}\", not lib/libwendrel.so alone")
endif()

execute_process(COMMAND ${READELF} -d ${PREFIX}/lib/libwendrel.so
                RESULT_VARIABLE rc OUTPUT_VARIABLE dynamic ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed: ${errors}")
endif()
if(dynamic MATCHES "\\((RUNPATH|RPATH)\\)")
  message(FATAL_ERROR "the installed plug-in carries a search path:\n${dynamic}")
endif()

execute_process(COMMAND ${LDCONFIG} -p OUTPUT_VARIABLE cache RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldconfig -p failed")
endif()
string(REPLACE "|" ";" host_libraries "${HOST_LIBRARIES}")
string(REPLACE "|" ";" system_libraries "${SYSTEM_LIBRARIES}")
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed_lines "${dynamic}")
if(needed_lines STREQUAL "")
  message(FATAL_ERROR "the installed plug-in needs no library:\n${dynamic}")
endif()
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE "^.*\\[([^]]*)\\]$" "\\1" name "${line}")
  if(name IN_LIST host_libraries)
    continue()
  endif()
  string(FIND "${cache}" "\t${name} (" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the installed plug-in needs ${name}, neither a host library nor a "
                        "system one")
  endif()
  set(listed OFF)
  foreach(pattern IN LISTS system_libraries)
    if(name MATCHES "^${pattern}$")
      set(listed ON)
    endif()
  endforeach()
  if(NOT listed)
    message(FATAL_ERROR "the installed plug-in needs ${name}, which the README's list of "
                        "system libraries leaves out")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
                        ${HOST} --plugin ${PREFIX}/lib/libwendrel.so list
                RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT rc EQUAL 0 OR NOT output MATCHES "host: 5 addons, 18 types, 3 factories")
  message(FATAL_ERROR "the host did not take the installed plug-in (exit ${rc}):\n${output}")
endif()
message(STATUS "installed lib/libwendrel.so; ${needed_lines}")
