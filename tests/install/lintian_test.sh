#!/usr/bin/env bash
# The Debian package as Debian's own checker reads it: lintian finds no error
# and no warning, and each override that the package ships is used and has its
# reason, a comment, right above it.
# Usage: lintian_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/make_deb.sh"
command -v lintian >/dev/null || { echo "SKIP: lintian is not installed (it is in .ci/packages-test)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tagwright-lintian-XXXXXX")
trap 'rm -rf "$work"' EXIT
make_deb "$build" "$work" "$version"

# --info shows the overrides that match nothing (unused-override).
lintian --info --show-overrides --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
failed=0
if grep -E '^(E|W|X): |(unused|mismatched)-override' "$work/lintian.log" >&2; then
  echo "FAIL: lintian reports the lines above" >&2
  failed=1
fi
grep -q '^O: tagwright: ' "$work/lintian.log" || { echo "FAIL: lintian ran no override:" >&2; cat "$work/lintian.log" >&2; exit 1; }

# Every override line of the shipped file follows a comment (its reason).
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/lintian/overrides/tagwright >"$work/overrides"
if awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next }
        !reason { print "FAIL: override without a reason above it: " $0; bad = 1 }
        END { exit bad }' "$work/overrides" >&2; then :; else failed=1; fi
[ $failed -eq 0 ] && echo "lintian: no error, no warning; $(grep -c '^O: ' "$work/lintian.log") override(s), each with its reason"
exit $failed
