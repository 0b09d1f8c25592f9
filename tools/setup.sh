#!/usr/bin/env bash
# The fast set-up of the main job: installs the Debian packages that building and
# running Tagwright need (.ci/packages, those that are missing, without the
# packages they merely recommend), builds only the programs into build/bin/
# (tools/test.sh builds the tests), then describes a sample file area with them
# (tools/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install_packages.sh .ci/packages -- --no-install-recommends
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target programs
# The main job: a configured TAGWRITE.EXE walks the sample area (build/demo/).
tools/demo.sh
