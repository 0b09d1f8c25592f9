# Sourced by the package tests: make_deb BUILD_DIR WORK VERSION makes the
# Debian package with cpack in WORK/package and sets deb to its path.
make_deb() {
  local build=$1 work=$2 version=$3
  (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log") ||
    { cat "$work/cpack.log" >&2; return 1; }
  deb=$(ls "$work"/package/tagwright_"${version}"_*.deb)
}
