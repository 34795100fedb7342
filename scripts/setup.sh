#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
set -e
PACKAGES="build-essential cmake pkg-config libsdl2-dev libpng-dev libstb-dev hershey-fonts-data console-setup-linux libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth chromium poppler-utils"
# The web page: --web adds its build (Emscripten) and the browser its tests drive.
WEB_PACKAGES="emscripten chromium chromium-driver python3-selenium"
for arg in "$@"; do
  if [ "$arg" = "--web" ]; then PACKAGES="$PACKAGES $WEB_PACKAGES"; fi
done
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q || true
  $SUDO apt-get install -y -q $missing
fi
