#!/bin/sh
# Adds Quindle, from the folder this script is in, to the desktop's menu.
set -e
here=$(cd "$(dirname "$0")" && pwd)
menu=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$menu"
sed -e "s|^Exec=.*|Exec=\"$here/quindle\"|" -e "s|^Icon=.*|Icon=$here/quindle.png|" \
    "$here/org.quindle.Quindle.desktop" >"$menu/org.quindle.Quindle.desktop"
echo "Quindle is in the menu: $menu/org.quindle.Quindle.desktop"
