#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a small user extension into $HOME before GNOME Shell starts.
#   user-extension.sh UUID NAME VERSION
set -euo pipefail
uuid="$1" name="$2" version="$3"
dir="$HOME/.local/share/gnome-shell/extensions/$uuid"
mkdir -p "$dir"
cat > "$dir/metadata.json" <<JSON
{"uuid": "$uuid", "name": "$name", "description": "A user extension of the tests", "shell-version": ["43"], "version": $version}
JSON
printf 'function init() {\n    return { enable() {}, disable() {} };\n}\n' > "$dir/extension.js"
