#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds the program (release configuration) with the
# libraries it loads at run time and starts it on the display of the session (DISPLAY or WAYLAND_DISPLAY).
#   scripts/run.sh [FILE]    FILE (an application file, a text file or a project) is opened after start-up
# Only the program and its libraries are built: a first start compiles neither the tests nor the benchmarks.
# Nothing is installed outside the checkout and the user's own folders: the program is pointed at the
# build's Oracle and DAL client stand-ins, and, unless the machine has a configuration folder of its own, at
# one in the user's configuration folder whose Oracle service SAMPLE (user vessa, password vessa) is the
# sample database.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh"
bash "$here/install-deps.sh"
bash "$here/build.sh" release all vessa-editor vessa_oci vessa_dal vessa_javascript
build=$repo_root/build/release
export VESSA_OCI_LIBRARY=${VESSA_OCI_LIBRARY:-$build/platform/oci/libvessa_oci.so}
export VESSA_DAL_LIBRARY=${VESSA_DAL_LIBRARY:-$build/platform/dal/libvessa_dal.so}
if [[ -z ${VESSA_CONFIG_DIR:-} && ! -d /etc/vessa3 ]]; then
  export VESSA_CONFIG_DIR=${XDG_CONFIG_HOME:-$HOME/.config}/vessa3/system
  mkdir -p "$VESSA_CONFIG_DIR"
  services=$VESSA_CONFIG_DIR/OciServices.conf
  # The service's login is a secret: only the user may read the file that holds it.
  [[ -e $services ]] || (umask 077 && printf '%s\n' \
    "service SAMPLE ${XDG_DATA_HOME:-$HOME/.local/share}/vessa3/VessaSample.db SAMPLE" \
    "account SAMPLE vessa vessa" >"$services")
fi
exec "$build/app/vessa-editor" "$@"
