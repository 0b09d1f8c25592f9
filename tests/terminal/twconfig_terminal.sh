#!/usr/bin/env bash
# One terminal case of TWCONFIG: usage twconfig_terminal.sh BIN_DIR CASE.
# A tmux server of its own (its own socket, no user configuration) gives the real
# program a real 80x25 terminal; send-keys types, capture-pane reads the screen, and
# TAGWRITE.EXE is checked byte by byte afterwards.
set -euo pipefail

bin=$1
case_name=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/tw-terminal-XXXXXX")
socket="tw-terminal-$$-$case_name"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX

cleanup() {
  tmux -L "$socket" kill-server >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cp "$bin/TAGWRITE.EXE" "$bin/TWCONFIG.EXE" "$work/"
original_size=$(stat -c %s "$work/TAGWRITE.EXE")
cp "$work/TAGWRITE.EXE" "$work/original.exe"

pane_term=tmux-256color
infocmp "$pane_term" >/dev/null 2>&1 || pane_term=screen
cat >"$work/tmux.conf" <<CONF
set -g status off
set -g remain-on-exit on
set -g default-terminal $pane_term
CONF

tmx() { TERM=xterm-256color tmux -u -L "$socket" -f "$work/tmux.conf" "$@"; }

fail() {
  echo "FAIL ($case_name): $*"
  if tmx has-session -t tw 2>/dev/null; then
    echo "---- screen ----"
    tmx capture-pane -p -t tw || true
  fi
  exit 1
}

# Starts a shell command in a fresh window of the given size, as it is.
start_raw() {
  local width=$1 height=$2
  shift 2
  tmx kill-session -t tw >/dev/null 2>&1 || true
  rm -f "$work/exit_status"
  tmx new-session -d -x "$width" -y "$height" -s tw "$*"
}
# The same, noting the exit status when the command is done; the window then stays
# as the program left it (no race with tmux's end-of-pane handling).
start_window() {
  local width=$1 height=$2
  shift 2
  start_raw "$width" "$height" "$*; echo \$? >$work/exit_status.new; mv $work/exit_status.new $work/exit_status; exec sleep 600"
}
start_twconfig() { start_window 80 25 "$work/TWCONFIG.EXE"; }

screen() { tmx capture-pane -p -t tw; }
screen_with_colours() { tmx capture-pane -p -e -t tw; }
keys() { tmx send-keys -t tw "$@"; }
type_text() { tmx send-keys -t tw -l -- "$1"; }

# Waits until the screen shows text (a fixed string), at most 10 seconds.
wait_for() {
  for _ in $(seq 200); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "the screen never showed: $1"
}
wait_gone() {
  for _ in $(seq 200); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  fail "the screen still shows: $1"
}
expect_screen() { screen | grep -qF -- "$1" || fail "the screen does not show: $1"; }
expect_not_screen() { ! screen | grep -qF -- "$1" || fail "the screen shows: $1"; }

# Waits for the command of start_window to end; prints its exit status.
wait_end() {
  for _ in $(seq 200); do
    if [ -e "$work/exit_status" ]; then
      cat "$work/exit_status"
      return 0
    fi
    sleep 0.05
  done
  fail "the program did not end"
}

size() { stat -c %s "$work/TAGWRITE.EXE"; }
# count bytes of the record (offset within the 155-byte record), in hex.
record_bytes() { tail -c 156 "$work/TAGWRITE.EXE" | od -An -v -tx1 -j "$1" -N "$2" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
block_hex() { tail -c 167 "$work/TAGWRITE.EXE" | od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//'; }
expect_untouched() {
  cmp -s "$work/TAGWRITE.EXE" "$work/original.exe" || fail "TAGWRITE.EXE was changed"
  ! ls -A "$work" | grep -q 'tw-tmp$\|tw-new$' || fail "a half-written copy was left behind"
}

repeat_hex() { local out=""; for _ in $(seq "$2"); do out="$out $1"; done; echo "${out# }"; }
creation_hex="0a 54 61 47 77 52 69 47 68 54 2e $(repeat_hex 00 127) 01 0e 01 1f $(repeat_hex 01 20) 01 01 01 00 1a"


# Raw bytes typed as the terminal would send them (hex, one argument a byte).
raw_keys() { tmx send-keys -t tw -H "$@"; }
# Fails when the program has ended.
expect_running() {
  sleep 0.3
  [ ! -e "$work/exit_status" ] || fail "TWCONFIG ended on a key that is not Esc"
}
# The sequences of the special keys TWCONFIG does not use in its main menu, in the
# forms of several terminals at once, and some it knows in no form.
other_keys_raw() {
  raw_keys 1b 5b 31 7e  1b 5b 34 7e  1b 5b 37 7e  1b 5b 38 7e  1b 4f 48  1b 4f 46  1b 5b 48  1b 5b 46  # Home, End
  raw_keys 1b 5b 32 7e  1b 5b 33 7e  1b 5b 35 7e  1b 5b 36 7e                                    # Ins, Del, PgUp, PgDn
  raw_keys 1b 4f 50  1b 5b 31 31 7e  1b 5b 5b 41  1b 5b 5b 45  1b 5b 32 31 7e                     # F1, F5, F10
  raw_keys 1b 5b 31 3b 35 48  1b 5b 32 24  1b 5b 32 33 7e  1b 5b 45  1b 78                         # unknown ones
}
# Edits the archivers path with Home, End, Insert and Delete (sent as tmux sends
# them, or as raw VT220 and rxvt bytes); unknown sequences in the middle type
# nothing. From "ABCD\" (the stored path ends in a backslash): Home Delete ->
# BCD\, End Left X -> BCDX\, Home Insert Z -> ZCDX\ (overwrite), Insert End Left
# Left Delete -> ZCD\.
edit_archivers_path() {
  local form=$1
  keys Enter
  wait_for "░░░░"
  type_text abcd
  keys Enter
  wait_for "Warning: Invalid directory"
  wait_gone "Warning: Invalid directory"
  keys Enter
  wait_for 'ABCD\░'
  if [ "$form" = vt220 ]; then
    raw_keys 1b 5b 31 7e  1b 5b 33 7e  1b 5b 34 7e  1b 5b 44  # Home Delete End Left
    raw_keys 1b 5b 31 3b 35 48  1b 5b 32 24  1b 5b 45  # Ctrl+Home, Shift+Insert (rxvt), keypad 5: nothing
    type_text x
    raw_keys 1b 5b 37 7e  1b 5b 32 7e  # rxvt Home, Insert
    type_text z
    raw_keys 1b 5b 32 7e  1b 5b 38 7e  1b 5b 44  1b 5b 44  1b 5b 33 7e  # Insert, rxvt End, Left, Left, Delete
  else
    keys Home DC End Left
    type_text x
    keys Home IC
    type_text z
    keys IC End Left Left DC
  fi
  wait_for 'Archivers path: ZCD\░'
  keys Enter
  wait_for "Warning: Invalid directory"
  wait_gone "Warning: Invalid directory"
  expect_screen 'Archivers path: ZCD\ '
}
# The archivers path as stored, and no escape byte or sequence text anywhere in the block.
expect_stored_zcd() {
  [ "$(record_bytes 0 5)" = "04 5a 43 44 5c" ] || fail "archivers_path: $(record_bytes 0 5)"
  ! tail -c 156 "$work/TAGWRITE.EXE" | grep -qaE $'\x1b|\\[|~' || fail "escape bytes in the block: $(block_hex)"
}
# Every cursor shape command TWCONFIG sent so far, from the typescript of script(1).
# Fails when the text shows in any but the terminal's own colours: the colour
# commands of the whole screen up to the text (capture-pane sends one only where
# the colour changes) must leave foreground, background and brightness as they
# were at the start.
expect_own_colours() {
  local before
  before=$(screen_with_colours)
  case $before in *"$1"*) ;; *) fail "the screen does not show: $1" ;; esac
  before=${before%%"$1"*}
  { printf '%s' "$before" | grep -ao $'\e\\[[0-9;]*m' || true; } | tr -d $'\e[m' | awk -v after="$2" '
    { n = split($0 == "" ? "0" : $0, p, ";")
      for (i = 1; i <= n; i++) {
        v = p[i] + 0
        if (v == 0) { fg = bg = bold = 0 }
        else if (v == 39) fg = 0
        else if (v == 49) bg = 0
        else if (v == 22) bold = 0
        else if (v == 1) bold = 1
        else if (v == 38 || (v >= 30 && v <= 37) || (v >= 90 && v <= 97)) { fg = 1; if (v == 38) i += p[i + 1] == 5 ? 2 : 4 }
        else if (v == 48 || (v >= 40 && v <= 47) || (v >= 100 && v <= 107)) { bg = 1; if (v == 48) i += p[i + 1] == 5 ? 2 : 4 }
      } }
    END { if (fg || bg || bold) { printf "coloured after %s (foreground %d, background %d, bold %d)\n", after, fg, bg, bold; exit 1 } }' ||
    fail "not in the terminal's own colours after $2"
}
shapes_sent() { grep -ao $'\e\[[0-9] q' "$work/typescript" | tr -d '\033 q[' | tr '\n' ' ' | sed 's/ $//'; }

# Through the welcome screen of a first run to the main menu.
past_welcome() {
  start_twconfig
  wait_for "PLEASE  read the documentation"
  keys x
  wait_for "Archivers path:"
}
finish() {
  keys Escape
  local status
  status=$(wait_end)
  [ "$status" = 0 ] || fail "TWCONFIG ended with $status"
}

case "$case_name" in
first_run)
  past_welcome
  expect_screen "│ Archivers path:                                              │"
  expect_screen "│    Editor name:                                              │"
  expect_screen "│  Retrieve .ADS: Yes"
  expect_screen "│  Retrieve .SDA: Yes"
  expect_screen "The location of your archiving programs  (ex: C:\\UTIL\\ARCHIVE)"
  expect_screen "┤ <ESC> when finished ├"
  screen_with_colours | grep -q $'\e\[[0-9;]*m Tagwright Setup v1.00 ' || fail "no coloured title"
  expect_untouched
  finish
  [ "$(size)" = $((original_size + 167)) ] || fail "size $(size), not $((original_size + 167))"
  cmp -s -n "$original_size" "$work/TAGWRITE.EXE" "$work/original.exe" || fail "the program bytes changed"
  [ "$(block_hex)" = "$creation_hex" ] || fail "block: $(block_hex)"

  # A second run: no welcome, the block rewritten in place (a new file, same bytes).
  inode=$(stat -c %i "$work/TAGWRITE.EXE")
  start_twconfig
  wait_for "Archivers path:"
  expect_not_screen "PLEASE"
  finish
  [ "$(size)" = $((original_size + 167)) ] || fail "the second run changed the size to $(size)"
  [ "$(block_hex)" = "$creation_hex" ] || fail "block after the second run: $(block_hex)"
  [ "$(stat -c %i "$work/TAGWRITE.EXE")" != "$inode" ] || fail "the block was not rewritten"
  [ -x "$work/TAGWRITE.EXE" ] || fail "TAGWRITE.EXE lost its mode"
  ;;

archivers_path)
  # Where C:\UTIL\ARCHIVE exists, no warning: that is the screen the warning must give back.
  mkdir -p "$work/c/UTIL/ARCHIVE"
  start_window 80 25 "TAGWRIGHT_DRIVE_C=$work/c $work/TWCONFIG.EXE"
  wait_for "PLEASE"
  keys x
  wait_for "Archivers path:"
  keys Enter
  type_text 'c:\util\archive'
  keys Enter
  wait_for 'Archivers path: C:\UTIL\ARCHIVE\'
  sleep 0.3
  expect_not_screen "Warning"
  reference=$(screen_with_colours)
  keys Escape
  wait_end >/dev/null
  cp "$work/original.exe" "$work/TAGWRITE.EXE"

  past_welcome
  keys Enter
  type_text 'c:\util\archive'
  keys Enter
  wait_for "Warning: Invalid directory"
  started=$(date +%s%N)
  wait_gone "Warning: Invalid directory"
  shown_ms=$((($(date +%s%N) - started) / 1000000))
  [ "$shown_ms" -ge 700 ] && [ "$shown_ms" -le 2500 ] || fail "the warning showed for ${shown_ms} ms"
  [ "$(screen_with_colours)" = "$reference" ] || fail "the screen did not come back as it was"
  finish
  [ "$(record_bytes 0 17)" = "10 43 3a 5c 55 54 49 4c 5c 41 52 43 48 49 56 45 5c" ] || fail "archivers_path: $(record_bytes 0 17)"
  ;;

editor_name)
  past_welcome
  keys Down Enter
  type_text 'qä€.exe'  # ä is in code page 437, the euro sign is not
  keys Enter
  wait_for "Warning:  No such file"
  wait_gone "Warning:  No such file"
  expect_screen "Editor name: QÄ.EXE "
  finish
  [ "$(record_bytes 41 7)" = "06 51 8e 2e 45 58 45" ] || fail "editor_name: $(record_bytes 41 7)"
  ;;

extension_grid)
  past_welcome
  keys Up Enter
  wait_for "<ESC> when finished"
  wait_for "ZOO: Yes"
  keys Left Enter          # ARC to ZOO, off
  wait_for "ZOO: No"
  keys Down                # ZOO to ARC
  for _ in $(seq 10); do keys Down; done  # ARC down to PAK and on to PCX
  keys Enter               # PCX off
  wait_for "PCX: No"
  keys Up Right Enter      # PCX up to PAK, right to ZOO: on again
  wait_for "ZOO: Yes"
  keys Left Left Enter     # ZOO to PAK, PAK to ZIP: off
  wait_for "ZIP: No"
  expect_screen "ARC: Yes      PCX: No"
  expect_screen "MOD: Yes      ZIP: No"
  expect_screen "PAK: Yes      ZOO: Yes"
  keys Escape
  wait_gone "ZIP: No"
  expect_screen "Press <ENTER> to choose extensions"
  finish
  [ "$(record_bytes 131 20)" = "01 01 01 01 01 01 01 01 01 01 00 01 01 01 01 01 01 01 00 01" ] ||
    fail "extension_enabled: $(record_bytes 131 20)"
  ;;

number_fields)
  past_welcome
  keys Down Down Enter
  wait_for "Files.BBS nameoff: 1 "
  keys Down  # to the allfiles name; the number entries follow it
  for value in 5 -1 '$F' 1X; do
    keys Down Enter
    type_text "$value"
    keys Enter
  done
  wait_for "Allfiles descoff: 1X"
  expect_screen "Files.BBS nameoff: 5 "
  keys Escape
  wait_for "Press <ENTER> to change AllFiles/Files.BBS options"
  keys Enter
  wait_for "Files.BBS descoff: 255 "
  expect_screen "Allfiles nameoff: 15 "
  expect_screen "Allfiles descoff: 0 "
  keys Escape
  wait_gone "Files.BBS nameoff"
  finish
  [ "$(record_bytes 127 4)" = "05 ff 0f 00" ] || fail "column offsets: $(record_bytes 127 4)"
  ;;

from_tagwrite)
  # Ctrl and left Shift held (shift flags at 0017h) as TAGWRITE starts: it runs
  # TWCONFIG, waits for it, and goes on with the block just written (pass one
  # leaves its import marker in RA's folder).
  mkdir -p "$work/ra" "$work/area"
  printf 'PK\003\004' >"$work/area/GAME.ZIP"
  # A whole BIOS data area as at boot (keyboard ring at 1Eh, colour adapter), shift flags 06h.
  head -c 256 /dev/zero >"$work/bda"
  for byte in 17:06 1a:1e 1c:1e 63:d4 64:03 80:1e 82:3e; do
    printf "\\x${byte#*:}" | dd of="$work/bda" bs=1 seek=$((0x${byte%:*})) conv=notrunc status=none
  done
  start_window 80 25 "TAGWRIGHT_BDA=$work/bda RA=$work/ra $work/TAGWRITE.EXE $work/area/GAME.ZIP 3"
  wait_for "PLEASE  read the documentation"
  keys x
  wait_for "Archivers path:"
  keys Escape
  status=$(wait_end)
  [ "$status" = 0 ] || fail "TAGWRITE ended with $status"
  [ "$(block_hex)" = "$creation_hex" ] || fail "block: $(block_hex)"
  [ -e "$work/ra/\$IMPORT\$.IMP" ] || fail "TAGWRITE did not go on after TWCONFIG"
  ;;

fatal_message)
  # TWCONFIG.EXE alone in its folder: the stop screen, a line read up to Enter, no file made.
  mkdir "$work/alone"
  mv "$work/TWCONFIG.EXE" "$work/alone/"
  start_window 80 25 "$work/alone/TWCONFIG.EXE"
  wait_for "■ Press <ENTER> to exit."
  expect_screen "The Tagwright Configuration v1.00 for RA 2"
  expect_screen "■ TAGWRITE.EXE must be in the same directory as TWCONFIG.EXE for configuration!"
  expect_screen "$(printf '─%.0s' $(seq 80))"
  type_text "ok"
  wait_for "ok"
  keys Enter
  [ "$(wait_end)" = 0 ] || fail "the stop screen did not end with exit code 0"
  [ "$(ls "$work/alone")" = TWCONFIG.EXE ] || fail "a file was made: $(ls "$work/alone")"
  ;;

small_terminal)
  start_window 79 25 "$work/TWCONFIG.EXE"
  status=$(wait_end)
  [ "$status" = 1 ] || fail "ended with $status"
  wait_for "TWCONFIG.EXE needs a terminal of at least 80x25; this one is 79x25."
  [ "$(screen | grep -c .)" = 1 ] || fail "more than one line"
  start_window 80 24 "$work/TWCONFIG.EXE"
  [ "$(wait_end)" = 1 ] || fail "a 24-row terminal was accepted"
  expect_untouched
  ;;

no_terminal)
  set +e
  output=$(env -u TERM "$work/TWCONFIG.EXE" </dev/null 2>&1)
  status=$?
  set -e
  [ "$status" = 1 ] || fail "ended with $status"
  [ "$(printf '%s\n' "$output" | wc -l)" = 1 ] || fail "not one line: $output"
  printf '%s\n' "$output" | grep -q "needs a terminal" || fail "unclear message: $output"
  expect_untouched
  ;;

interrupted)
  # The shell ignores Ctrl+C and looks at the terminal once TWCONFIG is gone.
  start_window 80 25 "trap '' INT; $work/TWCONFIG.EXE; echo \$? >$work/status; stty -a >$work/stty"
  wait_for "PLEASE"
  keys x
  wait_for "Archivers path:"
  keys Down Down Down Enter
  wait_for "Retrieve .ADS: No"
  keys C-c
  wait_end >/dev/null
  [ "$(cat "$work/status")" = 130 ] || fail "status $(cat "$work/status")"
  grep -qE '(^| )icanon( |$)' "$work/stty" && grep -qE '(^| )echo( |$)' "$work/stty" ||
    fail "terminal not given back: $(cat "$work/stty")"
  expect_untouched
  ;;

hang_up)
  start_raw 80 25 "echo \$\$ >$work/pid; exec $work/TWCONFIG.EXE"
  wait_for "PLEASE"
  keys x
  wait_for "Archivers path:"
  keys Down Down Down Enter
  wait_for "Retrieve .ADS: No"
  pid=$(cat "$work/pid")
  tmx kill-session -t tw  # the terminal closes under the program
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  ! kill -0 "$pid" 2>/dev/null || fail "TWCONFIG is still running after its terminal closed"
  expect_untouched
  ;;

save_failure)
  # TAGWRITE.EXE writable, its folder not: the save cannot replace the file.
  chmod 755 "$work"
  chmod 666 "$work/TAGWRITE.EXE"
  if [ "$(id -u)" = 0 ]; then
    run_as="setpriv --reuid=65534 --regid=65534 --clear-groups"
  else
    run_as=""
    chmod 555 "$work"
  fi
  start_window 80 25 "$run_as $work/TWCONFIG.EXE"
  wait_for "PLEASE"
  keys x
  wait_for "Archivers path:"
  keys Escape
  wait_for "Warning: Settings NOT saved!"
  keys x
  status=$(wait_end)
  chmod 700 "$work"
  [ "$status" = 1 ] || fail "TWCONFIG ended with $status after a failed save"
  expect_untouched
  ;;

killed_save)
  # Killed at random moments of its save, TWCONFIG leaves the old file or the new
  # one, whole; what it leaves beside them the next save removes.
  head -c 4000000 /dev/urandom >>"$work/TAGWRITE.EXE"  # a save that takes a while
  past_welcome
  finish
  cp "$work/TAGWRITE.EXE" "$work/old.exe"
  start_twconfig
  wait_for "Archivers path:"
  keys Down Down Down Enter
  wait_for "Retrieve .ADS: No"
  finish
  cp "$work/TAGWRITE.EXE" "$work/new.exe"
  for round in $(seq 12); do
    cp "$work/old.exe" "$work/TAGWRITE.EXE"
    start_raw 80 25 "echo \$\$ >$work/pid; exec $work/TWCONFIG.EXE"
    wait_for "Archivers path:"
    keys Down Down Down Enter
    wait_for "Retrieve .ADS: No"
    keys Escape
    sleep "0.$((RANDOM % 25))"
    kill -9 "$(cat "$work/pid")" 2>/dev/null || true
    sleep 0.1
    if cmp -s "$work/TAGWRITE.EXE" "$work/old.exe"; then
      old_seen=$((${old_seen:-0} + 1))
    else
      cmp -s "$work/TAGWRITE.EXE" "$work/new.exe" || fail "round $round: TAGWRITE.EXE is neither the old file nor the new one"
    fi
    for name in $(ls -A "$work"); do
      case "$name" in
        TAGWRITE.EXE | TWCONFIG.EXE | original.exe | old.exe | new.exe | tmux.conf | pid | exit_status) ;;
        .TAGWRITE.EXE.*.tw-tmp) ;;
        *) fail "round $round: $name left beside TAGWRITE.EXE" ;;
      esac
    done
  done
  start_twconfig
  wait_for "Archivers path:"
  finish
  ! ls -A "$work" | grep -q 'tw-tmp\|tw-new' || fail "temporary files left: $(ls -A "$work")"
  echo "killed while the old file stood: ${old_seen:-0} of 12 rounds"
  ;;

keys_right_term | keys_xterm_256color | keys_vt100 | keys_linux)
  # tmux sends its own sequences (Home is ESC [1~) whatever TERM the pane has.
  term=${case_name#keys_}
  case $term in right_term) term=$pane_term ;; xterm_256color) term=xterm-256color ;; esac
  start_window 80 25 "TERM=$term $work/TWCONFIG.EXE"
  wait_for "PLEASE  read the documentation"
  keys x
  wait_for "Archivers path:"
  keys Home End IC DC PPage NPage F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 Left Right
  expect_running
  other_keys_raw
  expect_running
  expect_screen "Archivers path:"
  edit_archivers_path tmux
  finish
  expect_stored_zcd
  ;;

keys_raw_vt220)
  # TERM says xterm, the terminal sends VT220 and rxvt sequences (as PuTTY does).
  start_window 80 25 "TERM=xterm $work/TWCONFIG.EXE"
  wait_for "PLEASE  read the documentation"
  keys x
  wait_for "Archivers path:"
  other_keys_raw
  expect_running
  edit_archivers_path vt220
  finish
  expect_stored_zcd
  ;;

cursor_shape)
  # The shape is sent as Insert is pressed (not only when TWCONFIG ends), and the
  # terminal's own cursor (shape 0) is given back at the end, whatever TERM says
  # (script(1), of the essential bsdutils, records what reaches the terminal).
  for term in xterm-256color vt100 linux; do
    cp "$work/original.exe" "$work/TAGWRITE.EXE"
    rm -f "$work/typescript"
    start_window 80 25 "TERM=$term script -qfc $work/TWCONFIG.EXE $work/typescript"
    wait_for "PLEASE  read the documentation"
    keys x
    wait_for "Archivers path:"
    keys Enter
    wait_for "░░░░"
    sleep 0.2
    [ "$(shapes_sent)" = "4" ] || fail "$term: editing in insert mode sent shapes '$(shapes_sent)'"
    keys IC
    sleep 0.3
    [ "$(shapes_sent)" = "4 2" ] || fail "$term: Insert sent shapes '$(shapes_sent)' while editing"
    keys IC
    sleep 0.3
    [ "$(shapes_sent)" = "4 2 4" ] || fail "$term: the second Insert sent shapes '$(shapes_sent)'"
    keys Enter
    sleep 0.2
    finish
    [ "$(shapes_sent | awk '{print $NF}')" = 0 ] || fail "$term: the terminal's cursor was not given back: '$(shapes_sent)'"
  done
  ;;

leaves_terminal)
  # After TWCONFIG (here without an alternate screen: TERM=linux) and after
  # TAGWRITE's bright white fatal screen, the shell writes in the terminal's own
  # colours; TWCONFIG's last clear is shown, the shell's line at the top.
  start_window 80 25 "TERM=linux $work/TWCONFIG.EXE; echo after-twconfig"
  wait_for "PLEASE  read the documentation"
  keys x
  wait_for "Archivers path:"
  finish
  wait_for "after-twconfig"
  expect_not_screen "Archivers path"
  [ "$(screen | head -n 1)" = "after-twconfig" ] || fail "the shell's line is not at the top: $(screen | head -n 3)"
  expect_own_colours after-twconfig TWCONFIG
  start_window 80 25 "env -u RA $work/TAGWRITE.EXE x 1; echo after-tagwrite"
  wait_for "Press <ENTER> to exit."
  keys Enter
  wait_for "after-tagwrite"
  expect_own_colours after-tagwrite TAGWRITE
  ;;

*)
  fail "no such case"
  ;;
esac
echo "ok: $case_name"
