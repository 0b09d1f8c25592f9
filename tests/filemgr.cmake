# The file-manager stand-in: its listing handling as units, and whole walks of
# file areas with the real TAGWRITE, test archivers and the real adapters.
file(GLOB filemgr_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/filemgr/*.cpp)
add_executable(filemgr_tests ${filemgr_test_sources} ${CMAKE_CURRENT_SOURCE_DIR}/support/test_support.cpp)
target_link_libraries(filemgr_tests PRIVATE filemgr_core GTest::gtest_main)
target_compile_definitions(filemgr_tests PRIVATE TAGWRIGHT_BIN="${CMAKE_BINARY_DIR}/bin")
add_dependencies(filemgr_tests tagwrite filemgr twsetup)
gtest_discover_tests(filemgr_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "TAGWRIGHT_BIN=${CMAKE_BINARY_DIR}/bin" TIMEOUT 120)
