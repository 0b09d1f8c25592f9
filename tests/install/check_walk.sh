# Sourced by the install tests: what a walk of a fresh sample area must leave in
# its FILES.BBS (archives read through the adapters, a picture tagged, an old
# description replaced).
check_walked_area() {
  local listing=$1/FILES.BBS
  local expected
  for expected in 'Shareware from Tagwright Sample Software.' 'OLDIES 1.0 - Classic text adventures' \
                  '[640x480x256]' 'Sunset over the harbour'; do
    grep -qF -- "$expected" "$listing" || { echo "FAIL: FILES.BBS lacks: $expected" >&2; cat "$listing" >&2; return 1; }
  done
  if grep -qF 'an old description' "$listing"; then
    echo "FAIL: GAME.ZIP kept its old description" >&2
    return 1
  fi
}

# Every option that the --help of each command names, one a line.
help_options() {
  local tagwright=$1 command
  {
    "$tagwright" --help
    for command in walk show setup config sample where; do "$tagwright" "$command" --help; done
  } | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | sed 's/^[ ,]//' | sort -u
}

# Fails unless the manual page, as man shows it, names every option of --help.
check_manual_page() {
  local tagwright=$1 page=$2 shown option missing=0
  shown=$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
  [ -n "$shown" ] || { echo "FAIL: man -l $page shows nothing" >&2; return 1; }
  while read -r option; do
    if ! grep -qE -- "(^|[^A-Za-z-])${option}([^A-Za-z-]|$)" <<<"$shown"; then
      echo "FAIL: the manual page lacks $option" >&2
      missing=1
    fi
  done < <(help_options "$tagwright")
  [ "$(help_options "$tagwright" | wc -l)" -gt 20 ] || { echo "FAIL: too few options found in --help" >&2; return 1; }
  return $missing
}
