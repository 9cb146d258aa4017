# The golden test: every case of tests/golden/cases.txt run through the built
# converter with the clock stopped, its status, streams and written files compared
# byte for byte with tests/golden/expected/ (tests/golden/golden.sh says how).
# scripts/record-golden.sh BUILD records them again after a change made on purpose.
add_library(wms_fixed_clock MODULE ${CMAKE_CURRENT_LIST_DIR}/fixed_clock.cpp)
target_link_libraries(wms_fixed_clock PRIVATE ${CMAKE_DL_LIBS} wms_warnings)
# The library is preloaded into the converter, so it carries no sanitizer runtime of its own.
target_compile_options(wms_fixed_clock PRIVATE -fno-sanitize=all)
target_link_options(wms_fixed_clock PRIVATE -fno-sanitize=all)
add_test(NAME golden COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/golden.sh
  $<TARGET_FILE:waymarkshift-convert> $<TARGET_FILE:wms_fixed_clock>)
# A sanitizer build runs each of its hundreds of conversions several times slower.
set_tests_properties(golden PROPERTIES LABELS "cli;golden" TIMEOUT 2400)
