# Fails unless every path that the README's list of built programs names for the build
# directory DIR (a line "- `path`, `path` (in `dir`, `dir`): what it is") exists in BUILD_DIR,
# and unless the list names DIR at all.
#
#   cmake -DREADME= -DDIR= -DBUILD_DIR= -P this
cmake_minimum_required(VERSION 3.25)
# A list item goes on over the indented lines that follow it.
file(READ ${README} text)
string(REPLACE ";" "," text "${text}")
string(REGEX REPLACE "\n  +" " " text "${text}")
string(REPLACE "\n" ";" lines "${text}")
list(FILTER lines INCLUDE REGEX "^- `[^`]+`(, `[^`]+`)* \\(in `[a-z]+`(, `[a-z]+`)*\\): ")
set(checked 0)
foreach(line IN LISTS lines)
  string(REGEX MATCH "^- (`[^`]+`(, `[^`]+`)*) \\(in ([^)]*)\\)" _ "${line}")
  set(paths "${CMAKE_MATCH_1}")
  set(dirs "${CMAKE_MATCH_3}")
  string(REGEX MATCHALL "`[a-z]+`" dirs "${dirs}")
  if(NOT "`${DIR}`" IN_LIST dirs)
    continue()
  endif()
  string(REGEX MATCHALL "`[^`]+`" paths "${paths}")
  foreach(path IN LISTS paths)
    string(REPLACE "`" "" path "${path}")
    if(NOT EXISTS ${BUILD_DIR}/${path})
      message(FATAL_ERROR "the README says build/${DIR} holds ${path}; ${BUILD_DIR}/${path} "
                          "does not exist")
    endif()
    math(EXPR checked "${checked} + 1")
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "the README's list of built programs names nothing in build/${DIR}")
endif()
message(STATUS "${checked} paths of build/${DIR} as the README names them")
