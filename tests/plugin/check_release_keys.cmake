# Fails unless the plug-in holds the bytes of every key file of KEYS and of none of FOREIGN
# (both lists separated by '|').
#
#   cmake -DPLUGIN= -DKEYS= -DFOREIGN= -P this
cmake_minimum_required(VERSION 3.25)
file(READ ${PLUGIN} image HEX)
string(REPLACE "|" ";" keys "${KEYS}")
string(REPLACE "|" ";" foreign "${FOREIGN}")
foreach(key IN LISTS keys foreign)
  file(READ ${key} bytes HEX)
  string(FIND "${image}" "${bytes}" at)
  if(key IN_LIST keys AND at EQUAL -1)
    message(FATAL_ERROR "the plug-in does not carry the key of ${key}")
  elseif(key IN_LIST foreign AND NOT at EQUAL -1)
    message(FATAL_ERROR "the plug-in carries the key of ${key}")
  endif()
endforeach()
