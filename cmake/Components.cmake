# Helpers that declare component libraries, link them whole and declare their tests.

# wendrel_component(<target> SOURCES ... [PUBLIC deps...] [PRIVATE deps...])
# One static library per component folder; includes are rooted at the repository root.
function(wendrel_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${WENDREL_GENERATED_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  add_dependencies(${name} wendrel_messages)
endfunction()

# Links static components whole, so that objects that only register themselves during
# static initialisation are not dropped by the linker.
function(wendrel_link_whole target)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib})
      get_target_property(_type ${lib} TYPE)
    else()
      set(_type "")
    endif()
    if(_type STREQUAL "STATIC_LIBRARY")
      # Each component once, in a bracket of its own: a component that another one depends
      # on comes again after it, outside any bracket, where it adds nothing. (A link feature
      # would put that repetition inside the bracket and define every symbol twice.)
      target_link_libraries(${target} PRIVATE -Wl,--whole-archive ${lib} -Wl,--no-whole-archive)
    else()
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
endfunction()

# wendrel_plugin(<target> OUTPUT_NAME <name> COMPONENTS ... [ZIP <zip> RESOURCES <target>])
# A plug-in: the entry component enterprise_core_addons_entry as objects and the given
# components linked whole, nothing exported but LoadAddons, its resource module attached.
# The entry goes in as objects since --exclude-libs hides every symbol taken from an
# archive, and its LoadAddons is the one that must stay visible.
function(wendrel_plugin name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME;ZIP;RESOURCES" "COMPONENTS" ${ARGN})
  # CMake wants one source of the target's own; the components bring the code.
  set(_unit ${WENDREL_GENERATED_DIR}/plugin_unit.cpp)
  file(CONFIGURE OUTPUT ${_unit} CONTENT "// The plug-in is made of its components, linked whole.\n")
  add_library(${name} SHARED ${_unit} $<TARGET_OBJECTS:enterprise_core_addons_entry>)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  wendrel_link_whole(${name} ${ARG_COMPONENTS})
  target_link_options(${name} PRIVATE
    ${WENDREL_NO_UNDEFINED} -Wl,--exclude-libs,ALL -Wl,-Bsymbolic
    -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/libwendrel.map)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/libwendrel.map)
  if(ARG_ZIP)
    wendrel_attach_resources(${name} ZIP ${ARG_ZIP} RESOURCES ${ARG_RESOURCES})
  else()
    wendrel_attach_resources(${name})
  endif()
endfunction()

# A program made of its sources and whole components, with includes rooted at the repository.
function(wendrel_program name sources links)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${WENDREL_GENERATED_DIR})
  wendrel_link_whole(${name} ${links})
endfunction()

# wendrel_test(<target> SOURCES ... LINK ... [LABELS ...])
# A GoogleTest program; every test case becomes one CTest test.
function(wendrel_test name)
  if(NOT WENDREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;LABELS" ${ARGN})
  wendrel_program(${name} "${ARG_SOURCES}" "${ARG_LINK}")
  target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120)
  # Labels are set after the discovery: passed through its PROPERTIES, every label after
  # the first would be read as a property name.
  set(_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${_labels_file}
       "foreach(_test IN LISTS ${name}_TESTS)\n"
       "  set_tests_properties(\"\${_test}\" PROPERTIES LABELS \"unit;${ARG_LABELS}\")\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_file})
  if("concurrent" IN_LIST ARG_LABELS)
    add_dependencies(concurrent_tests ${name})
  endif()
  if("ship" IN_LIST ARG_LABELS)
    add_dependencies(ship_tests ${name})
  endif()
endfunction()

# wendrel_test_variant(<target> VARIANT <name> ENVIRONMENT <VAR=value> [LABELS ...])
# Runs the cases of a test program declared with wendrel_test once more, with one
# environment variable set; the variant's tests are named "<case>.<name>".
function(wendrel_test_variant name)
  if(NOT WENDREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "VARIANT;ENVIRONMENT" "LABELS" ${ARGN})
  set(_list ${name}_${ARG_VARIANT}_TESTS)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_SUFFIX .${ARG_VARIANT} TEST_LIST ${_list}
                       PROPERTIES TIMEOUT 120 ENVIRONMENT ${ARG_ENVIRONMENT})
  set(_labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_${ARG_VARIANT}_labels.cmake)
  file(WRITE ${_labels_file}
       "foreach(_test IN LISTS ${_list})\n"
       "  set_tests_properties(\"\${_test}\" PROPERTIES LABELS \"unit;${ARG_LABELS}\")\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_labels_file})
endfunction()

# wendrel_fuzzer(<target> SOURCES ... LINK ... [SECONDS n])
# A libFuzzer program (clang builds only) and a short CTest run of it. The run starts from the
# seeds in tests/fuzz_corpus/<target>/, which it only reads: libFuzzer writes what it finds
# into the first corpus directory it is given, here one in the build tree that later runs go
# on from. Without SECONDS the runs share WENDREL_FUZZ_SECONDS of wall time, going
# WENDREL_FUZZ_PARALLEL at once, so the stage keeps its length as targets are added.
set(WENDREL_FUZZ_SECONDS 50 CACHE STRING "Wall time in seconds of all short fuzz runs together")
set(WENDREL_FUZZ_PARALLEL 8 CACHE STRING "How many short fuzz runs go at once")

function(wendrel_fuzzer name)
  if(NOT WENDREL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LINK" ${ARGN})
  set(_seeds ${CMAKE_SOURCE_DIR}/tests/fuzz_corpus/${name})
  if(NOT IS_DIRECTORY ${_seeds})
    message(FATAL_ERROR "fuzz target ${name} has no seed corpus in ${_seeds}")
  endif()
  wendrel_program(${name} "${ARG_SOURCES}" "${ARG_LINK}")
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${_corpus})
  if(ARG_SECONDS)
    set_target_properties(${name} PROPERTIES WENDREL_FUZZ_SECONDS ${ARG_SECONDS})
  else()
    set_property(GLOBAL APPEND PROPERTY WENDREL_SHARED_FUZZERS ${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY WENDREL_FUZZERS ${name})
  # The time is a target property, set once every target is known.
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=$<TARGET_PROPERTY:${name},WENDREL_FUZZ_SECONDS>
                   -timeout=10 -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}_ ${_corpus}
                   ${_seeds})
  set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT 300)
  add_dependencies(fuzzers ${name})
endfunction()

# Gives the runs without SECONDS their share of the stage: every run takes a place among the
# WENDREL_FUZZ_PARALLEL, and each round of them gets an equal part of WENDREL_FUZZ_SECONDS.
function(wendrel_share_fuzz_time)
  get_property(_all GLOBAL PROPERTY WENDREL_FUZZERS)
  get_property(_shared GLOBAL PROPERTY WENDREL_SHARED_FUZZERS)
  list(LENGTH _all _count)
  if(_count EQUAL 0)
    return()
  endif()
  math(EXPR _rounds "(${_count} + ${WENDREL_FUZZ_PARALLEL} - 1) / ${WENDREL_FUZZ_PARALLEL}")
  math(EXPR _seconds "${WENDREL_FUZZ_SECONDS} / ${_rounds}")
  if(_seconds LESS 5)
    set(_seconds 5)
  endif()
  foreach(_fuzzer IN LISTS _shared)
    set_target_properties(${_fuzzer} PROPERTIES WENDREL_FUZZ_SECONDS ${_seconds})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL wendrel_share_fuzz_time)

# Umbrella targets that the test script builds in the ThreadSanitizer, fuzz and shipping trees.
add_custom_target(concurrent_tests)
add_custom_target(fuzzers)
add_custom_target(ship_tests)
