# Generates the message-key enumeration and the text tables of every language from the
# one message catalogue, so that program and bundles always agree on the key offsets.
set(WENDREL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(WENDREL_MESSAGE_CATALOG ${CMAKE_SOURCE_DIR}/core/common/messages.tsv)
set(WENDREL_MESSAGE_KEYS_HEADER ${WENDREL_GENERATED_DIR}/core/common/message_keys.h)
set(WENDREL_TEXT_TABLES_SOURCE ${WENDREL_GENERATED_DIR}/host/qvd_text_bundle/text_tables.cpp)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
  OUTPUT ${WENDREL_MESSAGE_KEYS_HEADER} ${WENDREL_TEXT_TABLES_SOURCE}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/gen_message_tables.py
          --catalog ${WENDREL_MESSAGE_CATALOG}
          --keys-header ${WENDREL_MESSAGE_KEYS_HEADER}
          --tables-source ${WENDREL_TEXT_TABLES_SOURCE}
  DEPENDS ${WENDREL_MESSAGE_CATALOG} ${CMAKE_SOURCE_DIR}/cmake/gen_message_tables.py
  COMMENT "Generating message keys and text tables"
  VERBATIM)
add_custom_target(wendrel_messages DEPENDS ${WENDREL_MESSAGE_KEYS_HEADER} ${WENDREL_TEXT_TABLES_SOURCE})
