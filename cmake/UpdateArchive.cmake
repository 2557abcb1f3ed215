# Self-update: the update publisher's public key built into the program, and the update archive
# that the reference service serves (this program again with the next update number, signed).
#
# Included by the top-level CMakeLists.txt after the service addresses and the program.

find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
target_link_libraries(tolka_core PUBLIC OpenSSL::Crypto)

# The one place the program's trust in updates comes from. The default is the demo publisher's
# key (tools/update-publisher), whose private half is public: fine on this computer only.
set(TOLKA_DEMO_UPDATE_PUBLIC_KEY "5b6e19562b13bd73a6e781dfc98000e8a062473cef0aedc01d595ff681a80ea2")
set(TOLKA_UPDATE_PUBLIC_KEY "${TOLKA_DEMO_UPDATE_PUBLIC_KEY}" CACHE STRING
    "Ed25519 public key of the update publisher, 64 hex digits")
set(TOLKA_UPDATE_SIGNING_KEY "${CMAKE_SOURCE_DIR}/tools/update-publisher/demo-publisher-private.pem" CACHE FILEPATH
    "Private key that signs the build's own update archive (the demo publisher's by default)")
if(NOT TOLKA_UPDATE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "TOLKA_UPDATE_PUBLIC_KEY must be 64 hex digits")
endif()
string(LENGTH "${TOLKA_UPDATE_PUBLIC_KEY}" _tolka_key_length)
if(NOT _tolka_key_length EQUAL 64)
  message(FATAL_ERROR "TOLKA_UPDATE_PUBLIC_KEY must be 64 hex digits")
endif()
if(TOLKA_UPDATE_PUBLIC_KEY STREQUAL TOLKA_DEMO_UPDATE_PUBLIC_KEY AND
   NOT TOLKA_DOWNLOAD_SERVER_URL MATCHES "^https?://(127\\.0\\.0\\.1|localhost)(:[0-9]+)?/?$")
  message(FATAL_ERROR "A download server other than this computer needs the real publisher's key: "
                      "-DTOLKA_UPDATE_PUBLIC_KEY=<64 hex digits>")
endif()
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/update/UpdateKey.cpp
             TARGET_DIRECTORY tolka_core APPEND PROPERTY COMPILE_DEFINITIONS
             TOLKA_UPDATE_PUBLIC_KEY="${TOLKA_UPDATE_PUBLIC_KEY}")

# The next version: the same program linked with a different update number (only that number's
# own object differs, so this costs one link, not a second build).
get_target_property(_tolka_core_defs tolka_core INTERFACE_COMPILE_DEFINITIONS)
string(REGEX MATCH "TOLKA_APP_UPD_NO=([0-9]+)" _ "${_tolka_core_defs}")
math(EXPR TOLKA_NEXT_UPD_NO "${CMAKE_MATCH_1} + 1")
add_executable(TolkaVesk-next ${TOLKA_APP_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/next_upd_no.cpp)
target_compile_definitions(TolkaVesk-next PRIVATE TOLKA_NEXT_UPD_NO=${TOLKA_NEXT_UPD_NO})
target_link_libraries(TolkaVesk-next PRIVATE tolka_ui tolka_waiter_web)
tolka_program_for_module(TolkaVesk-next)
set_target_properties(TolkaVesk-next PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/update-build
                                                OUTPUT_NAME TolkaVesk)

# The archive holds the program file under its installed name and the web shell's module beside
# it (the next version loads the module of its own archive), and a detached signature beside it.
set(TOLKA_UPDATE_ZIP ${CMAKE_BINARY_DIR}/share/update/TolkaVesk.zip)
set(_tolka_next_stripped ${CMAKE_BINARY_DIR}/update-build/TolkaVesk.stripped)
set(_tolka_module_stripped ${CMAKE_BINARY_DIR}/update-build/libtolka_webshell.so.stripped)
add_custom_command(
  OUTPUT ${TOLKA_UPDATE_ZIP} ${TOLKA_UPDATE_ZIP}.sig
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/update
  COMMAND ${CMAKE_STRIP} --strip-debug -o ${_tolka_next_stripped} $<TARGET_FILE:TolkaVesk-next>
  COMMAND ${CMAKE_STRIP} --strip-debug -o ${_tolka_module_stripped} $<TARGET_FILE:tolka_webshell>
  COMMAND tolka-updpack --key ${TOLKA_UPDATE_SIGNING_KEY} --out ${TOLKA_UPDATE_ZIP} --upd-no ${TOLKA_NEXT_UPD_NO}
          TolkaVesk=${_tolka_next_stripped} $<TARGET_FILE_NAME:tolka_webshell>=${_tolka_module_stripped}
  DEPENDS TolkaVesk-next tolka_webshell tolka-updpack ${TOLKA_UPDATE_SIGNING_KEY}
  COMMENT "Packing and signing the update archive (update number ${TOLKA_NEXT_UPD_NO})")
add_custom_target(tolka_update_archive ALL DEPENDS ${TOLKA_UPDATE_ZIP})

function(tolka_update_attach_tests)
  foreach(t app_tests unit_update)
    if(TARGET ${t})
      target_compile_definitions(${t} PRIVATE TOLKA_UPDATE_ZIP="${TOLKA_UPDATE_ZIP}"
                                              TOLKA_NEXT_UPD_NO=${TOLKA_NEXT_UPD_NO})
      add_dependencies(${t} tolka_update_archive)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tolka_update_attach_tests)
