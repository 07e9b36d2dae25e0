# The resource module: a ZIP archive that the build stores in the section ".zip" of the
# plug-in (and of test programs that read it), a section that is not loaded into memory.
set(WENDREL_CA_BUNDLE "/etc/ssl/certs/ca-certificates.crt" CACHE FILEPATH
    "PEM file of the certificate authorities that the plug-in trusts")

set(WENDREL_RESOURCE_XML ${WENDREL_GENERATED_DIR}/resources/resource.xml)
set(WENDREL_RESOURCE_ZIP ${WENDREL_GENERATED_DIR}/resources/resources.zip)
configure_file(${CMAKE_SOURCE_DIR}/resources/resource.xml.in ${WENDREL_RESOURCE_XML} @ONLY)

# wendrel_pack_resources(<target> OUTPUT <zip> CERT_BUNDLE <pem> [DEPENDS targets...])
# Packs a resource module whose "cert_bundle.pem" is the given file; <target> makes it.
function(wendrel_pack_resources target)
  cmake_parse_arguments(ARG "" "OUTPUT;CERT_BUNDLE" "DEPENDS" ${ARGN})
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/pack_resources.py
            --locales ${CMAKE_SOURCE_DIR}/resources/locales
            --resource-xml ${WENDREL_RESOURCE_XML}
            --cert-bundle ${ARG_CERT_BUNDLE}
            --output ${ARG_OUTPUT}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/pack_resources.py ${CMAKE_SOURCE_DIR}/resources/locales
            ${WENDREL_RESOURCE_XML} ${ARG_CERT_BUNDLE} ${ARG_DEPENDS}
    COMMENT "Packing the resource module ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${ARG_OUTPUT})
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
endfunction()
wendrel_pack_resources(wendrel_resources OUTPUT ${WENDREL_RESOURCE_ZIP}
                       CERT_BUNDLE ${WENDREL_CA_BUNDLE})

# wendrel_attach_resources(<target> [ZIP <zip> RESOURCES <packing target>])
# Stores the resource module (the build's own unless another is named) in `target`'s file
# after every link.
function(wendrel_attach_resources target)
  cmake_parse_arguments(ARG "" "ZIP;RESOURCES" "" ${ARGN})
  if(NOT ARG_ZIP)
    set(ARG_ZIP ${WENDREL_RESOURCE_ZIP})
    set(ARG_RESOURCES wendrel_resources)
  endif()
  add_dependencies(${target} ${ARG_RESOURCES})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ARG_ZIP})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.zip
            --add-section .zip=${ARG_ZIP} --set-section-flags .zip=readonly,data
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
