#!/usr/bin/env bash
# Installs what is missing, builds everything and starts Halvern on the embedded database,
# creating the database with its minimum data first when it does not exist yet.
#
# The settings file and the embedded database live in the program folder: build/bin/HalvernConnect.ini
# (written here when neither build/bin nor a folder above it has one) and build/bin/lading.db
# (<DatabaseName>.db beside the settings file). HV_BUILD_DIR chooses another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HV_BUILD_DIR:-build}
bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"
bin=$build/bin

# The settings file the programs will find: in the program folder or a folder above it.
find_settings() {
  local d
  d=$(cd "$bin" && pwd)
  while :; do
    if [ -f "$d/HalvernConnect.ini" ]; then echo "$d/HalvernConnect.ini"; return 0; fi
    if [ "$d" = / ]; then return 1; fi
    d=$(dirname "$d")
  done
}
# The settings file as plain text with one line end: a UTF-8 or UTF-16 byte-order mark is taken
# off and CR LF or CR alone become LF, as the programs read it.
ini_text() {
  case "$(head -c2 "$1" | od -An -tx1 | tr -d ' \n')" in
    fffe) tail -c +3 "$1" | iconv -f UTF-16LE -t UTF-8 ;;
    feff) tail -c +3 "$1" | iconv -f UTF-16BE -t UTF-8 ;;
    *) sed '1s/^\xEF\xBB\xBF//' "$1" ;;
  esac | tr '\r' '\n'
}
# A key of the [Connect] section (without regard to case), or the default when it is missing;
# "no-section" when the file has no [Connect] section at all.
ini_value() {
  ini_text "$1" | awk -v key="$2" -v def="$3" '
    /^[ \t]*\[/ { section = tolower($0); gsub(/[ \t]/, "", section); if (section ~ /^\[connect\]/) seen = 1; next }
    section ~ /^\[connect\]/ && index($0, "=") > 0 && $0 !~ /^[ \t]*;/ {
      k = substr($0, 1, index($0, "=") - 1); gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (tolower(k) == tolower(key)) {
        v = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t]+$/, "", v)
        if (v ~ /^".*"$/) v = substr(v, 2, length(v) - 2)
        found = 1; value = v
      }
    }
    END { print (!seen ? "no-section" : found ? value : def) }'
}

if ! ini=$(find_settings); then
  ini=$bin/HalvernConnect.ini
  printf '[Connect]\r\nServerName=(local)\r\nDatabaseName=lading\r\n' > "$ini"
  echo "Wrote $ini for the embedded database."
fi
server=$(ini_value "$ini" ServerName "(local)")
if [ "$server" = no-section ]; then
  # The program reports the file; nothing is created for it.
  echo "$ini has no [Connect] section; no database is created."
fi
name=$(ini_value "$ini" DatabaseName lading)
database=$(dirname "$ini")/$name.db
if [ "$(echo "$server" | tr '[:upper:]' '[:lower:]')" = "(local)" ] && [ ! -f "$database" ]; then
  echo "Creating the database $database with its minimum data ..."
  "$bin/HalvernInitialize" --unattended
fi

if [ ! -x "$bin/Halvern" ]; then
  echo "The database is ready ($ini). The main program is not part of this build yet, so nothing is started."
  exit 0
fi
exec "$bin/Halvern" "$@"
