#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds the program (release configuration) and starts it.
#   scripts/run.sh [FILE]    FILE (an application file, a text file or a project) is opened after start-up
# Only the program is built: a first start compiles neither the tests nor the benchmarks.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
bash "$here/build.sh" release all vessa-editor
exec "$here/../build/release/app/vessa-editor" "$@"
