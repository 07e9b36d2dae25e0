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
# A libFuzzer program (clang builds only) and a short CTest run of it.
function(wendrel_fuzzer name)
  if(NOT WENDREL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SECONDS" "SOURCES;LINK" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 10)
  endif()
  wendrel_program(${name} "${ARG_SOURCES}" "${ARG_LINK}")
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${_corpus})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=${ARG_SECONDS} -timeout=10
           -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}_ ${_corpus})
  set_tests_properties(${name} PROPERTIES LABELS "fuzz" TIMEOUT 300)
  add_dependencies(fuzzers ${name})
endfunction()

# Umbrella targets that the test script builds in the ThreadSanitizer and fuzz trees.
add_custom_target(concurrent_tests)
add_custom_target(fuzzers)
