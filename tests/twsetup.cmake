# twsetup run as a sysop's script runs it: what it refuses, what it never writes,
# and what two runs at once, a killed run and a file-size limit leave behind.
file(GLOB twsetup_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/twsetup/*.cpp)
add_executable(twsetup_tests ${twsetup_test_sources} ${CMAKE_CURRENT_SOURCE_DIR}/support/test_support.cpp)
target_link_libraries(twsetup_tests PRIVATE tw_shared GTest::gtest_main)
target_compile_definitions(twsetup_tests PRIVATE TAGWRIGHT_BIN="${CMAKE_BINARY_DIR}/bin")
add_dependencies(twsetup_tests tagwrite twsetup)
gtest_discover_tests(twsetup_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "TAGWRIGHT_BIN=${CMAKE_BINARY_DIR}/bin" TIMEOUT 300)
