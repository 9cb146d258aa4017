# End-to-end cases of waymarkshift-convert, run on the bundled examples and on
# small files made here.
set(WMS_CONVERT $<TARGET_FILE:waymarkshift-convert>)
set(WMS_EXAMPLES ${PROJECT_SOURCE_DIR}/examples)
set(WMS_CLI_OUT ${CMAKE_CURRENT_BINARY_DIR}/cli-out)
set(WMS_FIXTURES ${PROJECT_SOURCE_DIR}/tests/fixtures)
file(MAKE_DIRECTORY ${WMS_CLI_OUT})
include(${CMAKE_CURRENT_LIST_DIR}/cli_case.cmake)

add_test(NAME cli.help COMMAND ${WMS_CONVERT} --help)
set_tests_properties(cli.help PROPERTIES
  PASS_REGULAR_EXPRESSION "--asc-grid.*--garmin-prefix.*--maptech-symbol.*Exit status.*usage error")

add_test(NAME cli.version COMMAND ${WMS_CONVERT} --version)
set_tests_properties(cli.version PROPERTIES PASS_REGULAR_EXPRESSION "Waymarkshift version 1.00")

add_test(NAME cli.no_arguments COMMAND ${WMS_CONVERT})
set_tests_properties(cli.no_arguments PROPERTIES WILL_FAIL TRUE)

# Each format adds its own end-to-end cases in tests/cli/<format>.cmake.
file(GLOB WMS_CLI_CASE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cli/*.cmake)
list(REMOVE_ITEM WMS_CLI_CASE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_tests.cmake
  ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_case.cmake)
foreach(case_file IN LISTS WMS_CLI_CASE_FILES)
  include(${case_file})
endforeach()
