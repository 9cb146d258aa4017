# The files made for installation: the manual pages and the bash completion,
# which the build makes from the converter's --help-data, the desktop entry and
# the AppStream metadata. A check whose tool is not installed is skipped.
set(WMS_PACKAGING_MADE ${PROJECT_BINARY_DIR}/packaging)
set(check ${CMAKE_CURRENT_LIST_DIR}/check.sh)

add_test(NAME packaging.completion
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/test_completion.sh ${WMS_PACKAGING_MADE}/waymarkshift-convert.bash)

add_test(NAME packaging.package_description
         COMMAND bash ${check} package-description ${WMS_PACKAGING_MADE}/package-description.txt
                 $<TARGET_FILE:waymarkshift-convert>)

set(man_pages waymarkshift-convert)
if(TARGET waymarkshift)
  list(APPEND man_pages waymarkshift)
endif()
foreach(page IN LISTS man_pages)
  add_test(NAME packaging.man_page.${page}
           COMMAND bash ${check} man-page ${WMS_PACKAGING_MADE}/${page}.1 $<TARGET_FILE:waymarkshift-convert>)
endforeach()

if(TARGET waymarkshift)
  # The entry as installed, with the program named as cmake --install names it.
  set(WMS_DESKTOP_EXEC "\"${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/waymarkshift\"")
  configure_file(${PROJECT_SOURCE_DIR}/resources/waymarkshift.desktop.in
                 ${CMAKE_CURRENT_BINARY_DIR}/waymarkshift.desktop @ONLY)
  add_test(NAME packaging.desktop_entry
           COMMAND bash ${check} desktop-entry ${CMAKE_CURRENT_BINARY_DIR}/waymarkshift.desktop)
  add_test(NAME packaging.metainfo
           COMMAND bash ${check} metainfo ${WMS_PACKAGING_MADE}/${WMS_APPSTREAM_ID}.metainfo.xml)
endif()

get_property(packaging_tests DIRECTORY PROPERTY TESTS)
list(FILTER packaging_tests INCLUDE REGEX "^packaging\\.")
set_tests_properties(${packaging_tests} PROPERTIES SKIP_RETURN_CODE 77 LABELS packaging)
