# The waiter web server and the card-reader requests: libmicrohttpd (the server), cpp-httplib
# (tests and tools) and libzip for the logic layer, and the packaged waiter web app ("WEB_ZIP"), built from resources/waiter when the
# program is built and embedded into it as a Qt resource.
#
# Included by the top-level CMakeLists.txt after the program (TolkaVesk) is defined.

pkg_check_modules(TOLKA_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(TOLKA_LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(TOLKA_MHD REQUIRED IMPORTED_TARGET libmicrohttpd)
target_link_libraries(tolka_core PUBLIC PkgConfig::TOLKA_HTTPLIB PkgConfig::TOLKA_LIBZIP PkgConfig::TOLKA_MHD)

# The packing tool: the folder's files, the 110 category pictures and the placeholder picture.
set(TOLKA_WEB_SOURCE ${CMAKE_SOURCE_DIR}/resources/waiter)
set(TOLKA_WEB_ZIP ${CMAKE_BINARY_DIR}/waiter/WEB_ZIP.zip)
file(GLOB_RECURSE TOLKA_WEB_FILES CONFIGURE_DEPENDS ${TOLKA_WEB_SOURCE}/*)
file(WRITE ${CMAKE_BINARY_DIR}/waiter/webpack_main.cpp.in
     "#include \"waiter/WebPackage.h\"\nint main(int argc, char** argv) { return tolka::waiter::WebPackMain(argc, argv); }\n")
configure_file(${CMAKE_BINARY_DIR}/waiter/webpack_main.cpp.in ${CMAKE_BINARY_DIR}/waiter/webpack_main.cpp COPYONLY)
add_executable(tolka-webpack ${CMAKE_BINARY_DIR}/waiter/webpack_main.cpp)
target_link_libraries(tolka-webpack PRIVATE tolka_core)
set_target_properties(tolka-webpack PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

add_custom_command(
  OUTPUT ${TOLKA_WEB_ZIP}
  COMMAND tolka-webpack ${TOLKA_WEB_SOURCE} ${TOLKA_WEB_ZIP}
  DEPENDS tolka-webpack ${TOLKA_WEB_FILES}
  COMMENT "Packing the waiter web app")

# Embedded as the resource ":/waiter/WEB_ZIP", in an object library so the resource's
# registration is linked into every program that takes it.
file(WRITE ${CMAKE_BINARY_DIR}/waiter/waiter_web.qrc.in
     "<RCC><qresource prefix=\"/waiter\"><file alias=\"WEB_ZIP\">${TOLKA_WEB_ZIP}</file></qresource></RCC>\n")
configure_file(${CMAKE_BINARY_DIR}/waiter/waiter_web.qrc.in ${CMAKE_BINARY_DIR}/waiter/waiter_web.qrc COPYONLY)
set(TOLKA_WEB_QRC_CPP ${CMAKE_BINARY_DIR}/waiter/qrc_waiter_web.cpp)
add_custom_command(
  OUTPUT ${TOLKA_WEB_QRC_CPP}
  COMMAND Qt6::rcc --name waiter_web --no-compress --output ${TOLKA_WEB_QRC_CPP} ${CMAKE_BINARY_DIR}/waiter/waiter_web.qrc
  DEPENDS ${TOLKA_WEB_ZIP} ${CMAKE_BINARY_DIR}/waiter/waiter_web.qrc
  COMMENT "Embedding the waiter web app")
add_library(tolka_waiter_web OBJECT ${TOLKA_WEB_QRC_CPP})
set_target_properties(tolka_waiter_web PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
target_link_libraries(tolka_waiter_web PRIVATE Qt6::Core)
target_link_libraries(TolkaVesk PRIVATE tolka_waiter_web)

# The waiter tests take the embedded app too, and know where the packed archive lies. Run at the
# end of the top-level file, once tests/ has defined its programs.
function(tolka_waiter_attach_tests)
  if(TARGET unit_waiter)
    target_link_libraries(unit_waiter PRIVATE tolka_waiter_web)
    target_compile_definitions(unit_waiter PRIVATE TOLKA_WEB_ZIP_PATH="${TOLKA_WEB_ZIP}"
                                                   TOLKA_WEB_SOURCE_DIR="${TOLKA_WEB_SOURCE}")
  endif()
endfunction()
if(TARGET unit_waiter)
  tolka_waiter_attach_tests()
else()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tolka_waiter_attach_tests)
endif()

# Fuzzing the command interface and the basket parsing: not part of the default build or the
# test run. With g++ a small mutation driver runs it for a bounded time:
#   cmake --build <build> --target fuzz_waiter && <build>/tests/fuzz_waiter 60 tests/fuzz/seeds
# In a build configured with clang and -DTOLKA_LIBFUZZER=ON it is a libFuzzer target instead.
option(TOLKA_LIBFUZZER "Build fuzz_waiter with libFuzzer (clang only)" OFF)
if(TOLKA_BUILD_TESTS)
  if(TOLKA_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(fuzz_waiter EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/fuzz/waiter_fuzz.cpp)
    target_compile_options(fuzz_waiter PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_waiter PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    add_executable(fuzz_waiter EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/fuzz/waiter_fuzz.cpp
                                                ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_driver.cpp)
    target_compile_options(fuzz_waiter PRIVATE -fsanitize=address,undefined)
    target_link_options(fuzz_waiter PRIVATE -fsanitize=address,undefined)
  endif()
  target_link_libraries(fuzz_waiter PRIVATE tolka_core)
  target_compile_definitions(fuzz_waiter PRIVATE TOLKA_TEMPLATE_DB="${TOLKA_TEMPLATE_DB}")
  add_dependencies(fuzz_waiter tolka_template_db)
  set_target_properties(fuzz_waiter PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
