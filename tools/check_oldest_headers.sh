#!/usr/bin/env bash
# Builds the programs against the C library headers that Debian 12's own
# archive (not its security updates) ships, whatever point release this machine
# has: a build must not depend on it. The first libc6-dev of the release declares
# some functions without extern "C", which only a link of the programs shows.
#   tools/check_oldest_headers.sh [--always]   (--always: even when they are the installed ones)
set -euo pipefail
cd "$(dirname "$0")/.."
oldest=2.36-9+deb12u14
installed=$(dpkg-query -W -f='${Version}' libc6-dev 2>/dev/null || true)
if [ "$installed" = "$oldest" ] && [ "${1:-}" != --always ]; then
  echo "check_oldest_headers: libc6-dev $oldest is installed; the main build used its headers"
  exit 0
fi
out=build-oldest-headers
mkdir -p "$out/download"
deb=$(ls "$out"/download/libc6-dev_*.deb 2>/dev/null | head -1 || true)
if [ -z "$deb" ]; then
  (cd "$out/download" && apt-get -o APT::Sandbox::User=root download "libc6-dev=$oldest" >/dev/null) || {
    echo "check_oldest_headers: cannot download libc6-dev $oldest (apt-get update first?)" >&2
    exit 1
  }
  deb=$(ls "$out"/download/libc6-dev_*.deb | head -1)
fi
rm -rf "$out/root" && dpkg-deb -x "$deb" "$out/root"
headers="$PWD/$out/root/usr/include"
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || echo x86_64-linux-gnu)
cmake -S . -B "$out/build" -G Ninja \
  -DCMAKE_CXX_FLAGS="-isystem $headers/$arch -isystem $headers" >/dev/null
if ! cmake --build "$out/build" --target programs >"$out/build.log" 2>&1; then
  grep -E 'error|undefined reference' "$out/build.log" | head -20 >&2
  echo "check_oldest_headers: the programs do not build against libc6-dev $oldest's headers ($out/build.log)" >&2
  exit 1
fi
echo "check_oldest_headers: the programs build against libc6-dev $oldest's headers"
