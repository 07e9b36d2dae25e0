# The two public keys that installers are verified with, and the throw-away keys of the tests.
#
# WENDREL_SIGNING_KEY1 and WENDREL_SIGNING_KEY2 name files of RSA-2048 public keys as
# SubjectPublicKeyInfo DER (294 bytes each). Only with both does the build make the plug-in
# that ships (WENDREL_RELEASE_KEYS). Without them the framework's tests are built over key pairs
# that the build generates once in its own tree, so that tests and the demo can sign
# installers; no private key ever belongs in the repository.
set(WENDREL_SIGNING_KEY1 "" CACHE FILEPATH "First built-in installer verification key (DER)")
set(WENDREL_SIGNING_KEY2 "" CACHE FILEPATH "Second built-in installer verification key (DER)")

set(WENDREL_TEST_KEY_DIR ${CMAKE_BINARY_DIR}/test_keys CACHE INTERNAL "")
find_program(WENDREL_OPENSSL_PROGRAM openssl REQUIRED)

# <dir>/<name>.pem (private) and <dir>/<name>.der (public), made once.
function(wendrel_make_key_pair name)
  set(_pem ${WENDREL_TEST_KEY_DIR}/${name}.pem)
  set(_der ${WENDREL_TEST_KEY_DIR}/${name}.der)
  if(EXISTS ${_der})
    return()
  endif()
  file(MAKE_DIRECTORY ${WENDREL_TEST_KEY_DIR})
  # The output goes right after the subcommand: dsaparam wants its key size last.
  list(POP_FRONT ARGN _subcommand)
  execute_process(COMMAND ${WENDREL_OPENSSL_PROGRAM} ${_subcommand} -out ${_pem} ${ARGN}
                  RESULT_VARIABLE _result OUTPUT_QUIET ERROR_QUIET)
  if(_result EQUAL 0)
    execute_process(COMMAND ${WENDREL_OPENSSL_PROGRAM} pkey -in ${_pem} -pubout -outform DER
                            -out ${_der}
                    RESULT_VARIABLE _result OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT _result EQUAL 0)
    file(REMOVE ${_pem} ${_der})
    message(FATAL_ERROR "Could not make the key pair ${name}")
  endif()
endfunction()

set(_rsa2048 genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048)
wendrel_make_key_pair(signing_key1 ${_rsa2048})
wendrel_make_key_pair(signing_key2 ${_rsa2048})
wendrel_make_key_pair(foreign_key ${_rsa2048})
wendrel_make_key_pair(rsa1024_key genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024)
wendrel_make_key_pair(dsa_key dsaparam -genkey -noout 2048)

# Writes `output`, the source of the built-in keys, from the two DER files.
function(wendrel_write_signing_keys output)
  set(_key_arrays "")
  foreach(_file IN LISTS ARGN)
    file(SIZE ${_file} _size)
    if(NOT _size EQUAL 294)
      # A PEM key (some 451 bytes) is the usual mistake: say which form is wanted and how to
      # get it.
      message(FATAL_ERROR "${_file} has ${_size} bytes, not 294: an RSA-2048 public key as DER "
                          "SubjectPublicKeyInfo is wanted. From a PEM public key: openssl pkey "
                          "-pubin -in key.pem -outform DER -out key.der")
    endif()
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_file})
    file(READ ${_file} _hex HEX)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
    string(APPEND _key_arrays "    Detail::SigningKey{${_bytes}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${output}
       CONTENT "// The built-in installer verification keys, generated from the build's key files.
#include \"tarnix/boot/bootstrap/signcheck/signing_keys.h\"

namespace Tarnix::Bootstrap::Detail {

const std::array<SigningKey, 2>& BuiltInSigningKeys() noexcept {
  static constexpr std::array<SigningKey, 2> kKeys{
${_key_arrays}  };
  return kKeys;
}

}  // namespace Tarnix::Bootstrap::Detail
")
endfunction()

# The release keys come as a pair: one of them beside a throw-away key would let whoever holds
# the throw-away key's private half sign installers that the plug-in accepts.
if("${WENDREL_SIGNING_KEY1}" STREQUAL "" AND "${WENDREL_SIGNING_KEY2}" STREQUAL "")
  set(WENDREL_RELEASE_KEYS OFF CACHE INTERNAL "")
elseif("${WENDREL_SIGNING_KEY1}" STREQUAL "" OR "${WENDREL_SIGNING_KEY2}" STREQUAL "")
  message(FATAL_ERROR "WENDREL_SIGNING_KEY1 and WENDREL_SIGNING_KEY2 are given together or not "
                      "at all; only one of them is set")
else()
  set(WENDREL_RELEASE_KEYS ON CACHE INTERNAL "")
endif()
if(WENDREL_RELEASE_KEYS)
  set(WENDREL_SIGNING_KEYS_ARE_TEST_KEYS OFF CACHE INTERNAL "")
else()
  set(WENDREL_SIGNING_KEYS_ARE_TEST_KEYS ON CACHE INTERNAL "")
endif()
set(_key_files "")
foreach(_index 1 2)
  set(_file "${WENDREL_SIGNING_KEY${_index}}")
  if(NOT WENDREL_RELEASE_KEYS)
    set(_file ${WENDREL_TEST_KEY_DIR}/signing_key${_index}.der)
  elseif(NOT EXISTS ${_file})
    message(FATAL_ERROR "WENDREL_SIGNING_KEY${_index}: ${_file} does not exist")
  endif()
  list(APPEND _key_files ${_file})
endforeach()
# The second key is there to replace the first one day; the same key twice leaves no spare.
if(WENDREL_RELEASE_KEYS)
  file(READ ${WENDREL_SIGNING_KEY1} _key1 HEX)
  file(READ ${WENDREL_SIGNING_KEY2} _key2 HEX)
  if(_key1 STREQUAL _key2)
    message(FATAL_ERROR "WENDREL_SIGNING_KEY1 and WENDREL_SIGNING_KEY2 hold the same key")
  endif()
endif()
wendrel_write_signing_keys(${WENDREL_GENERATED_DIR}/signing_keys.cpp ${_key_files})
# The test keys whatever the build was given, for the end-to-end plug-in.
wendrel_write_signing_keys(${WENDREL_GENERATED_DIR}/signing_test_keys.cpp
                           ${WENDREL_TEST_KEY_DIR}/signing_key1.der
                           ${WENDREL_TEST_KEY_DIR}/signing_key2.der)
