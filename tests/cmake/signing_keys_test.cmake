# Configures a project that takes nothing but the signing keys, once per pair of key files:
# a file of another size than 294 bytes (a PEM key among them), a missing one, one key
# without the other or the same key twice (one file or two copies) fails the configuration.
#
#   cmake -DSOURCE_DIR=<repository> -DKEY_DIR=<test key pairs> -DWORK_DIR=<scratch>
#         -DOPENSSL=<openssl program> -P this
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/project)
file(WRITE ${WORK_DIR}/project/CMakeLists.txt
     "cmake_minimum_required(VERSION 3.25)\n"
     "project(signing_keys_check NONE)\n"
     "set(WENDREL_GENERATED_DIR \${CMAKE_BINARY_DIR}/generated)\n"
     "include(${SOURCE_DIR}/cmake/SigningKeys.cmake)\n")
string(REPEAT "k" 293 short_key)
file(WRITE ${WORK_DIR}/short.der "${short_key}")
set(good ${KEY_DIR}/signing_key2.der)
# The public half of a test key as PEM, the form a key is most often handed over in.
execute_process(COMMAND ${OPENSSL} pkey -in ${KEY_DIR}/signing_key1.pem -pubout
                        -out ${WORK_DIR}/public.pem
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "openssl could not write the PEM public key")
endif()
set(der_wanted "an RSA-2048 public key as DER SubjectPublicKeyInfo is wanted. From a PEM public key: openssl pkey -pubin -in key.pem -outform DER -out key.der")
file(COPY_FILE ${good} ${WORK_DIR}/copy.der)

# name | first key file | second key file | expected outcome: "ok" or a text the failure must
# hold
set(cases
    "short|${WORK_DIR}/short.der|${good}|has 293 bytes, not 294: ${der_wanted}"
    "pem|${WORK_DIR}/public.pem|${good}|public.pem has 451 bytes, not 294: ${der_wanted}"
    "missing|${WORK_DIR}/absent.der|${good}|does not exist"
    "only_first|${KEY_DIR}/signing_key1.der||only one of them is set"
    "only_second||${good}|only one of them is set"
    "same_file|${good}|${good}|hold the same key"
    "same_key|${WORK_DIR}/copy.der|${good}|hold the same key"
    "good|${KEY_DIR}/signing_key1.der|${good}|ok")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 key1)
  list(GET fields 2 key2)
  list(GET fields 3 expected)
  set(build ${WORK_DIR}/build_${name})
  # The throw-away key pairs exist already: the configure takes them instead of making more.
  file(MAKE_DIRECTORY ${build})
  file(CREATE_LINK ${KEY_DIR} ${build}/test_keys SYMBOLIC)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/project -B ${build}
            -DWENDREL_SIGNING_KEY1=${key1} -DWENDREL_SIGNING_KEY2=${key2}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "ok")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${name}: the configuration failed:\n${output}")
    endif()
  elseif(result EQUAL 0)
    message(FATAL_ERROR "${name}: the configuration succeeded")
  else()
    # CMake wraps its messages: the text is looked for with every run of blanks as one.
    string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
    string(FIND "${flat}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: the failure does not say \"${expected}\":\n${output}")
    endif()
  endif()
endforeach()
