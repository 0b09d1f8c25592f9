# TWCONFIG in a real terminal: each case starts a tmux server of its own with one
# 80x25 window (so it needs neither standard input nor TERM from the caller), runs
# the real TWCONFIG.EXE on a copy of TAGWRITE.EXE, sends keys and reads the screen.
find_program(TMUX_PROGRAM tmux)
if(NOT TMUX_PROGRAM)
  message(WARNING "tmux not found: the terminal tests are skipped")
  return()
endif()
foreach(case first_run archivers_path editor_name extension_grid number_fields
             from_tagwrite fatal_message small_terminal no_terminal interrupted hang_up
             save_failure killed_save
             keys_right_term keys_xterm_256color keys_vt100 keys_linux keys_raw_vt220 cursor_shape leaves_terminal)
  add_test(NAME terminal.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/terminal/twconfig_terminal.sh ${CMAKE_BINARY_DIR}/bin ${case})
  set_tests_properties(terminal.${case} PROPERTIES LABELS terminal TIMEOUT 120)
endforeach()
