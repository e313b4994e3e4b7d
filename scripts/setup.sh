#!/usr/bin/env bash
# Installs everything the build, the app and the tests need on a fresh Debian machine.
# Idempotent: a second run installs nothing and changes nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev-bin
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-tools
  libcurl4-openssl-dev nlohmann-json3-dev libsodium-dev libarchive-dev
  libdbusmenu-glib-dev libnotify-dev librsvg2-bin iso-codes
  libgtest-dev libgmock-dev clang clang-tidy
  xvfb xauth dbus dbus-x11 x11-utils imagemagick
  xdotool wmctrl openbox smem pulseaudio pulseaudio-utils stress-ng
  webkit2gtk-driver chromium
  lintian desktop-file-utils appstream weston
  python3 python3-gi python3-pytest python3-nacl python3-icalendar gir1.2-glib-2.0 poppler-utils
  playerctl
  nodejs npm
)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${APT_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# node/npm may come from elsewhere (the image ships its own); do not fight it.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do
    case "$p" in nodejs|npm) ;; *) filtered+=("$p") ;; esac
  done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: system packages present"
fi

# Vite 7 needs Node.js 20.19 or newer; say so plainly instead of failing later in the build.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ]; then
  echo "setup: Node.js 20 or newer is needed for the page build (found: $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi

# Page dependencies: reinstall only when the lock file changed since the last install.
if [ -f ui/package-lock.json ]; then
  stamp=ui/node_modules/.setup-stamp
  want=$(sha256sum ui/package-lock.json | cut -d' ' -f1)
  if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
    echo "setup: installing page dependencies"
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
    echo "$want" > "$stamp"
  else
    echo "setup: page dependencies present"
  fi
fi
