# TAGWRITE end to end: the real program run twice per file over a small file area,
# as the file manager runs it, with test archivers and a test editor.
file(GLOB e2e_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/e2e/*.cpp)
add_executable(e2e_tests ${e2e_test_sources} ${CMAKE_CURRENT_SOURCE_DIR}/support/test_support.cpp)
target_link_libraries(e2e_tests PRIVATE tw_shared tw_host_console_stream GTest::gtest_main)
target_compile_definitions(e2e_tests PRIVATE TAGWRIGHT_BIN="${CMAKE_BINARY_DIR}/bin")
add_dependencies(e2e_tests tagwrite)
gtest_discover_tests(e2e_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "TAGWRIGHT_BIN=${CMAKE_BINARY_DIR}/bin" LABELS e2e TIMEOUT 120)
