# TWCONFIG's console on the host: its own screen memory shown through ncursesw.
# Without the wide-character ncursesw there is no TWCONFIG, and a build without
# one of its programs must never pass for a whole build: configuring stops here.
set(CURSES_NEED_WIDE TRUE)
set(CURSES_NEED_NCURSES TRUE)
find_package(Curses)
if(NOT CURSES_FOUND OR NOT CURSES_LIBRARIES MATCHES "ncursesw")
  message(FATAL_ERROR "TWCONFIG needs the wide-character ncursesw library and its headers, which were not "
                      "found (Debian: apt-get install libncurses-dev; tools/setup.sh installs it).")
endif()
add_library(tw_host_console_screen STATIC host/screen_memory.cpp host/curses_view.cpp host/screen_input.cpp
            host/headless_screen.cpp host/key_table.cpp host/terminal_keys.cpp)
target_include_directories(tw_host_console_screen PRIVATE ${CURSES_INCLUDE_DIRS})
target_compile_definitions(tw_host_console_screen PRIVATE NCURSES_WIDECHAR=1 ${CURSES_CFLAGS})
target_link_libraries(tw_host_console_screen PUBLIC tw_host_base ${CURSES_LIBRARIES})
