# Sourced by the scripts that configure CMake. A build folder configured for another checkout
# (the tree was moved or copied) makes CMake refuse to run; start that folder afresh instead.
# Usage: reset_stale_build_dir DIR   (relative to the checkout, the current directory)
reset_stale_build_dir() {
  local dir=$1 cache=$1/CMakeCache.txt home
  [ -f "$cache" ] || return 0
  home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
  if [ "$home" != "$(pwd -P)" ]; then
    echo "build: $dir was configured for $home; configuring it afresh for $(pwd -P)"
    rm -rf "$dir"
  fi
}
