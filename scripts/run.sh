#!/usr/bin/env bash
# Installs what is missing, builds everything and starts Halvern on the embedded database,
# creating the database with its minimum data first when it does not exist yet.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"
bin=build/bin
if [ ! -x "$bin/Halvern" ]; then
  echo "Built. The main program is not part of this build yet."
  exit 0
fi
exec "$bin/Halvern" "$@"
