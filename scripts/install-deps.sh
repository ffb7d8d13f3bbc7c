#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Halvern needs.
# Idempotent: packages already present are left alone; `apt-get update` runs at most once.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6opengl6-dev
  libsqlite3-dev libzip-dev libxlsxwriter-dev libzint-dev libcurl4-openssl-dev libpq-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # fuzz targets: clang with libFuzzer and the sanitizers' run-time
  clang libclang-rt-14-dev
  # database server for network installations and for the tests
  postgresql postgresql-contrib
  # tests: real peers and readers
  python3 python3-aiosmtpd python3-pyftpdlib python3-openpyxl poppler-utils zbar-tools unzip zip
  # fonts for reports and windows (Symbola draws the pictures that stand for control characters
  # in echoed import lines); a virtual display for running windows headless, and real key presses
  # and clicks on it for the tests that drive the real programs
  fonts-dejavu-core fonts-liberation fonts-symbola xvfb xauth xdotool
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The test database server refuses to run as root; tests start it as this unprivileged user.
if [ "$(id -u)" -eq 0 ] && ! id halverntest >/dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin halverntest
fi
