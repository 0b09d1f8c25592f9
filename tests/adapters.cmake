# The archiver adapters, the sample area and TAGWRITE with the adapters as its
# archivers: every archive is made at test time by the Debian archivers (or byte
# by byte where Debian has no maker).
file(GLOB adapter_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/adapters/*.cpp)
add_executable(adapter_tests ${adapter_test_sources} ${CMAKE_CURRENT_SOURCE_DIR}/support/test_support.cpp)
target_link_libraries(adapter_tests PRIVATE tw_adapter tw_shared GTest::gtest_main)
target_compile_definitions(adapter_tests PRIVATE TAGWRIGHT_BIN="${CMAKE_BINARY_DIR}/bin"
  TAGWRIGHT_SOURCE="${CMAKE_SOURCE_DIR}")
add_dependencies(adapter_tests archiver_adapters tagwrite filemgr twsetup)
if(TARGET sample_area)
  add_dependencies(adapter_tests sample_area)
endif()
gtest_discover_tests(adapter_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "TAGWRIGHT_BIN=${CMAKE_BINARY_DIR}/bin" LABELS adapters)
