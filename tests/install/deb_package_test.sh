#!/usr/bin/env bash
# The Debian package: made by cpack, installed with apt on this machine, used
# from its installed files alone (a system-wide TAGWRITE.EXE set up by root, a
# fresh sample area walked, man tagwright), then purged, leaving nothing behind.
# Needs root (CI runs as root); skipped otherwise, and when a tagwright package
# is installed already (it is not this test's to remove).
# Usage: deb_package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1 version=$2
skip=77
here=$(cd "$(dirname "$0")" && pwd)
. "$here/check_walk.sh"
. "$here/make_deb.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a .deb needs root"
  exit $skip
fi
# One install at a time on this machine: another checkout's run of this test would
# otherwise purge the package under this one (or this one under it).
exec 9>/var/lock/tagwright-package-test.lock
flock -w 600 9 || { echo "FAIL: another package test held the lock for 10 minutes" >&2; exit 1; }
if dpkg-query -W -f='${Status}' tagwright 2>/dev/null | grep -q installed; then
  echo "SKIP: a tagwright package is installed already on this machine"
  exit $skip
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tagwright-deb-XXXXXX")
apt_quiet() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }; }
installed=0
cleanup() {
  [ $installed -eq 0 ] || apt_quiet purge tagwright || true
  rm -rf "$work"
}
trap cleanup EXIT

make_deb "$build" "$work" "$version"
fields=$(dpkg-deb --field "$deb" Depends Recommends)
contents=$(dpkg-deb --contents "$deb")
for part in PKUNZIP.EXE SQZ.EXE HYPER.EXE; do
  grep -q " \./usr/lib/tagwright/$part\$" <<<"$contents" || { echo "FAIL: the package lacks $part" >&2; exit 1; }
done
for archiver in unzip arj lhasa nomarch unar unrar-free 7zip; do
  grep -qw -- "$archiver" <<<"$fields" || { echo "FAIL: the package names no $archiver: $fields" >&2; exit 1; }
done

# What was there before, to tell afterwards what the package left.
before=$(find /usr /etc -xdev 2>/dev/null | sort)
apt_quiet install "$deb"
installed=1

cd "$work"
run() { env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$work/home" tagwright "$@"; }
[ "$(command -v tagwright)" = /usr/bin/tagwright ] || { echo "FAIL: tagwright is not /usr/bin/tagwright" >&2; exit 1; }
[ "$(run --version)" = "tagwright (Tagwright) $version" ] || { echo "FAIL: --version: $(run --version)" >&2; exit 1; }
out=$(run setup --system)
grep -qx "tagwright setup: wrote /etc/tagwright/TAGWRITE.EXE" <<<"$out" || { echo "FAIL: setup --system said: $out" >&2; exit 1; }
[ "$(stat -c %U:%a /etc/tagwright)" = root:755 ] || { echo "FAIL: /etc/tagwright is $(stat -c %U:%a /etc/tagwright)" >&2; exit 1; }
run sample "$work/area" >/dev/null
run walk "$work/area" >"$work/walk.log" 2>&1 || { cat "$work/walk.log" >&2; exit 1; }
check_walked_area "$work/area"
[ ! -e "$work/home/.config/tagwright" ] || { echo "FAIL: the walk made a user copy" >&2; exit 1; }
MANWIDTH=200 man -P cat tagwright 2>/dev/null | grep -q 'tagwright walk' || { echo "FAIL: man tagwright" >&2; exit 1; }
check_manual_page /usr/bin/tagwright "$(man -w tagwright)"

apt_quiet purge tagwright
installed=0
if dpkg-query -W -f='${Status}' tagwright 2>/dev/null | grep -q installed; then
  echo "FAIL: tagwright is still installed" >&2
  exit 1
fi
left=$(comm -13 <(echo "$before") <(find /usr /etc -xdev 2>/dev/null | sort))
[ -z "$left" ] || { echo "FAIL: left behind after purge:" >&2; echo "$left" >&2; exit 1; }
echo "the package installed, walked a sample area from its own files and purged cleanly"
