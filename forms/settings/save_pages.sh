#!/usr/bin/env bash
# Draws each page of the settings dialog in a real X server (Xvfb) and saves it as PNG.
#   forms/settings/save_pages.sh [build dir] [folder]   (defaults: build, /tmp/settings_pages)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
folder=${2:-/tmp/settings_pages}
mkdir -p "$folder"
HRVS_SETTINGS_SHOTS="$folder" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$build/forms/settings/hrvs_forms_settings_tests" --gtest_filter='SettingsDialog.EveryPageDraws'
ls "$folder"/settings_page_*.png
