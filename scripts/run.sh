#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds the release configuration and starts the editor.
#   scripts/run.sh [FILE]    FILE (an application file, a text file or a project) is opened after start-up
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
bash "$here/build.sh" release
exec "$here/../build/release/app/vessa-editor" "$@"
