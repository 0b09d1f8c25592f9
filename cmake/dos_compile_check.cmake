# Every source of the two programs outside platform/ must compile for the real-mode
# DOS target: freestanding, no exceptions, no RTTI, no C library. Compiled only.
set(dos_flags -std=c++20 -m16 -march=i386 -Os -ffreestanding -fno-pie -fno-exceptions
    -fno-rtti -nostdlib -DTAGWRIGHT_DOS -Wall -Wextra -Werror)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -m16 -x c++ -std=c++20 -fsyntax-only -
                INPUT_FILE /dev/null RESULT_VARIABLE dos_probe OUTPUT_QUIET ERROR_QUIET)
if(NOT dos_probe EQUAL 0)
  message(WARNING "g++ -m16 is not usable (install g++-multilib): the DOS compile check is skipped")
  return()
endif()
set(dos_objects)
foreach(source ${portable_shared_sources} ${portable_tagwrite_sources} ${tagwrite_host_only_sources} ${portable_twconfig_sources})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  string(REPLACE "/" "_" object ${relative})
  set(object ${CMAKE_BINARY_DIR}/dos_check/${object}.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_CXX_COMPILER} ${dos_flags} -I${CMAKE_SOURCE_DIR} -I${TAGWRIGHT_GENERATED_DIR} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source} DEPFILE ${object}.d
    COMMENT "DOS compile check: ${relative}" VERBATIM)
  list(APPEND dos_objects ${object})
endforeach()
add_custom_target(dos_compile_check ALL DEPENDS ${dos_objects})
