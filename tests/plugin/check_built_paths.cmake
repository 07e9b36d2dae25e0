# Fails unless the README's list of built programs (lines "- `path`, `path` (in `dir`,
# `dir`): what it is") holds for the build directory DIR, both ways: every path of a line
# that names DIR exists in BUILD_DIR, and no path of a line that leaves DIR out does; and
# unless the list names DIR at all.
#
#   cmake -DREADME= -DDIR= -DBUILD_DIR= -P this
cmake_minimum_required(VERSION 3.25)
# The list is the paragraph after the one that begins "Where the built programs are"; a list
# item goes on over the indented lines that follow it.
file(READ ${README} text)
string(REPLACE ";" "," text "${text}")
if(NOT text MATCHES "\nWhere the built programs are[^\n]*(\n[^\n]+)*\n\n(- [^\n]*(\n[^\n]+)*)")
  message(FATAL_ERROR "the README has no list of built programs")
endif()
string(REGEX REPLACE "\n  +" " " text "${CMAKE_MATCH_2}")
string(REPLACE "\n" ";" lines "${text}")
set(checked 0)
set(wrong "")
foreach(line IN LISTS lines)
  # One "(in ...)" a line: paths that a second one named would go unchecked.
  if(NOT line MATCHES "^- `[^`]+`(, `[^`]+`)* \\(in `[a-z]+`(, `[a-z]+`)*\\): " OR
     line MATCHES "\\): .*\\(in `")
    string(APPEND wrong "\n  a line of another form than \"- `path`, `path` (in `dir`, `dir`): \": "
                        "${line}")
    continue()
  endif()
  string(REGEX MATCH "^- (`[^`]+`(, `[^`]+`)*) \\(in ([^)]*)\\)" _ "${line}")
  set(paths "${CMAKE_MATCH_1}")
  set(dirs "${CMAKE_MATCH_3}")
  string(REGEX MATCHALL "`[a-z]+`" dirs "${dirs}")
  string(REGEX MATCHALL "`[^`]+`" paths "${paths}")
  foreach(path IN LISTS paths)
    string(REPLACE "`" "" path "${path}")
    if("`${DIR}`" IN_LIST dirs)
      math(EXPR checked "${checked} + 1")
      if(NOT EXISTS ${BUILD_DIR}/${path})
        string(APPEND wrong "\n  the README says build/${DIR} holds ${path}; "
                            "${BUILD_DIR}/${path} does not exist")
      endif()
    elseif(EXISTS ${BUILD_DIR}/${path})
      string(REPLACE "`" "" in "${dirs}")
      string(REPLACE ";" ", build/" in "build/${in}")
      string(APPEND wrong "\n  the README names ${path} in ${in} alone; "
                          "build/${DIR} holds it too (${BUILD_DIR}/${path})")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  string(APPEND wrong "\n  the README's list of built programs names nothing in build/${DIR}")
endif()
if(wrong)
  message(FATAL_ERROR "the README's list of built programs is wrong for build/${DIR}:${wrong}")
endif()
message(STATUS "${checked} paths of build/${DIR} as the README names them")
