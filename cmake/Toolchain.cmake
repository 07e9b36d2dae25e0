# Compiler warnings, sanitizers and path mapping shared by every target.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
if(WENDREL_WERROR)
  add_compile_options(-Werror)
endif()

# Source paths in __FILE__ are relative to the repository, so error locations and their
# tags do not depend on where the tree was checked out.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

if(WENDREL_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${WENDREL_SANITIZE}")
  set(_flags "-fsanitize=${WENDREL_SANITIZE}" -fno-omit-frame-pointer)
  if("undefined" IN_LIST _sanitizers)
    list(APPEND _flags -fno-sanitize-recover=all)
  endif()
  add_compile_options(${_flags})
  add_link_options("-fsanitize=${WENDREL_SANITIZE}")
endif()

# Shared objects are linked with every symbol resolved, except in the fuzz build, where
# clang keeps the sanitizer runtime in the executable.
set(WENDREL_NO_UNDEFINED -Wl,--no-undefined)

if(WENDREL_FUZZ)
  set(WENDREL_NO_UNDEFINED "")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WENDREL_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
