# How a DOS program is compiled and linked: g++ in 16-bit mode for the 386,
# freestanding, and ld with the project's own linker script, which writes the MZ
# file directly. Included by platform/dos/CMakeLists.txt.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_BUILD_TYPE "" CACHE STRING "" FORCE)

# -fno-gnu-unique: an inline variable used in two files is one COMDAT copy; as a
# "unique" symbol, ld resolves the references of the file whose copy it drops to
# address 0 in this link, as a weak symbol to the copy it keeps.
set(dos_cxx_flags
    -m16 -march=i386 -mregparm=3 -mpreferred-stack-boundary=2 -Os -ffreestanding -fno-pie -fno-exceptions -fno-rtti -nostdlib
    -fno-stack-protector -fcf-protection=none -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fno-threadsafe-statics -fno-gnu-unique -fno-delete-null-pointer-checks -ffunction-sections -fdata-sections -DTAGWRIGHT_DOS
    -Wall -Wextra)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${dos_cxx_flags}>" "$<$<COMPILE_LANGUAGE:ASM>:-m16>")
include_directories(${root})

find_program(dos_ld NAMES ld REQUIRED)
set(dos_linker_script ${root}/platform/dos/dos.ld)
# The script's output format is MZ through "binary"; the map tells the sizes.
set(CMAKE_CXX_LINK_EXECUTABLE
    "${dos_ld} -m elf_i386 -T ${dos_linker_script} --gc-sections --no-warn-rwx-segments <LINK_FLAGS> -Map=<TARGET>.map <OBJECTS> -o <TARGET>")

# dos_program(target FILE_NAME folder stack_bytes sources...): FILE_NAME.EXE in
# build-dos/<folder>/, linked with the DOS layer.
function(dos_program target file_name folder stack_bytes)
  add_executable(${target} ${ARGN} $<TARGET_OBJECTS:dos_layer>)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${file_name} SUFFIX ".EXE"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${folder}
    LINK_DEPENDS ${dos_linker_script})
  target_link_options(${target} PRIVATE --defsym=dos_stack_size=${stack_bytes})
endfunction()
