# The include directions between subsystems (README, "Include directions"): a check that runs
# with every build and fails it when a file includes a subsystem it must not depend on.
# Subsystems of the logic layer have levels; a file may include its own subsystem and any of a
# lower level. A window (*/ui) may include any logic, common/ui, and the windows of a lower
# window level. src/app includes anything. Known exceptions, each with its reason, are listed in
# cmake/include_exceptions.txt.
add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/check/include_directions.stamp
    COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src
            -DEXCEPTIONS=${CMAKE_SOURCE_DIR}/cmake/include_exceptions.txt
            -DSTAMP=${CMAKE_BINARY_DIR}/check/include_directions.stamp
            -P ${CMAKE_SOURCE_DIR}/cmake/check_include_directions.cmake
    DEPENDS ${TOLKA_ALL_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/check_include_directions.cmake
            ${CMAKE_SOURCE_DIR}/cmake/include_exceptions.txt
    COMMENT "Checking include directions between subsystems"
    VERBATIM)
add_custom_target(include_directions ALL DEPENDS ${CMAKE_BINARY_DIR}/check/include_directions.stamp)
add_dependencies(tolka_core include_directions)
