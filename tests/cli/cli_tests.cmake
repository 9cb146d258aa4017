# End-to-end cases of waymarkshift-convert, run on the bundled examples and on
# small files made here.
set(WMS_CONVERT $<TARGET_FILE:waymarkshift-convert>)
set(WMS_EXAMPLES ${PROJECT_SOURCE_DIR}/examples)
set(WMS_CLI_OUT ${CMAKE_CURRENT_BINARY_DIR}/cli-out)
file(MAKE_DIRECTORY ${WMS_CLI_OUT})

add_test(NAME cli.help COMMAND ${WMS_CONVERT} --help)
set_tests_properties(cli.help PROPERTIES
  PASS_REGULAR_EXPRESSION "--asc-grid.*--garmin-prefix.*--maptech-symbol.*Exit status.*usage error")

add_test(NAME cli.version COMMAND ${WMS_CONVERT} --version)
set_tests_properties(cli.version PROPERTIES PASS_REGULAR_EXPRESSION "Waymarkshift version 1.00")

add_test(NAME cli.no_arguments COMMAND ${WMS_CONVERT})
set_tests_properties(cli.no_arguments PROPERTIES WILL_FAIL TRUE)
