# Sourced by the build scripts: the ccache settings that let a fresh clone reuse earlier compilations.
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$repo_root"
export CCACHE_NOHASHDIR=true
export CCACHE_COMPILERCHECK=content
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Parallel jobs for builds and test runs; all cores unless VESSA_JOBS says fewer.
jobs=${VESSA_JOBS:-$(nproc)}
