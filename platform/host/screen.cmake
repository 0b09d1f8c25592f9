# TWCONFIG's console on the host: its own screen memory shown through ncursesw.
set(CURSES_NEED_WIDE TRUE)
set(CURSES_NEED_NCURSES TRUE)
find_package(Curses REQUIRED)
add_library(tw_host_console_screen STATIC host/console_screen.cpp host/key_table.cpp host/terminal_keys.cpp)
target_include_directories(tw_host_console_screen PRIVATE ${CURSES_INCLUDE_DIRS})
target_compile_definitions(tw_host_console_screen PRIVATE NCURSES_WIDECHAR=1 ${CURSES_CFLAGS})
target_link_libraries(tw_host_console_screen PUBLIC tw_host_base ${CURSES_LIBRARIES})
