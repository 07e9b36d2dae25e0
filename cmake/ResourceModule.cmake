# The resource module: a ZIP archive that the build stores in the section ".zip" of the
# plug-in (and of test programs that read it), a section that is not loaded into memory.
set(WENDREL_CA_BUNDLE "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH
    "PEM file of the certificate authorities that the plug-in trusts")

set(WENDREL_RESOURCE_XML ${WENDREL_GENERATED_DIR}/resources/resource.xml)
set(WENDREL_RESOURCE_ZIP ${WENDREL_GENERATED_DIR}/resources/resources.zip)
configure_file(${CMAKE_SOURCE_DIR}/resources/resource.xml.in ${WENDREL_RESOURCE_XML} @ONLY)

add_custom_command(
  OUTPUT ${WENDREL_RESOURCE_ZIP}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/pack_resources.py
          --locales ${CMAKE_SOURCE_DIR}/resources/locales
          --resource-xml ${WENDREL_RESOURCE_XML}
          --cert-bundle ${WENDREL_CA_BUNDLE}
          --output ${WENDREL_RESOURCE_ZIP}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/pack_resources.py ${CMAKE_SOURCE_DIR}/resources/locales
          ${WENDREL_RESOURCE_XML} ${WENDREL_CA_BUNDLE}
  COMMENT "Packing the resource module"
  VERBATIM)
add_custom_target(wendrel_resources DEPENDS ${WENDREL_RESOURCE_ZIP})

# Stores the resource module in `target`'s file after every link.
function(wendrel_attach_resources target)
  add_dependencies(${target} wendrel_resources)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${WENDREL_RESOURCE_ZIP})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.zip
            --add-section .zip=${WENDREL_RESOURCE_ZIP} --set-section-flags .zip=readonly,data
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
