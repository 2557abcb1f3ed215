# Base addresses of the services the terminal talks to, fixed when the program is built.
# The defaults point at the reference service that scripts/run starts on this computer; a real
# installation is built with, for example:
#   cmake --preset default -DTOLKA_ONLINE_SERVICE_URL=https://acc.example.ir ...
# Include this file after tolka_core is defined.
set(TOLKA_ONLINE_SERVICE_URL "http://127.0.0.1:8090" CACHE STRING "Online accounting service (origin, no path)")
set(TOLKA_UPDATE_INFO_URL "${TOLKA_ONLINE_SERVICE_URL}" CACHE STRING "Update-information service and picture host")
set(TOLKA_DOWNLOAD_SERVER_URL "${TOLKA_ONLINE_SERVICE_URL}" CACHE STRING "Download server of the update archive")
set(TOLKA_IMAGE_SERVER_URL "${TOLKA_ONLINE_SERVICE_URL}" CACHE STRING "Image server of the start-up picture")

set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/sync/ServiceAddresses.cpp
             TARGET_DIRECTORY tolka_core APPEND PROPERTY COMPILE_DEFINITIONS
             TOLKA_ONLINE_SERVICE_URL="${TOLKA_ONLINE_SERVICE_URL}"
             TOLKA_UPDATE_INFO_URL="${TOLKA_UPDATE_INFO_URL}"
             TOLKA_DOWNLOAD_SERVER_URL="${TOLKA_DOWNLOAD_SERVER_URL}"
             TOLKA_IMAGE_SERVER_URL="${TOLKA_IMAGE_SERVER_URL}")
