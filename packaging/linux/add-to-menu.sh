#!/bin/sh
# Adds Quindle, from the folder this script is in, to the desktop's menu.
set -e
here=$(cd "$(dirname "$0")" && pwd)
menu=${XDG_DATA_HOME:-$HOME/.local/share}/applications
case "$here" in
*'
'*)
    echo "add-to-menu.sh: a menu entry cannot name a folder whose name holds a line break: $here" >&2
    echo "Move the game's folder to one without, and run add-to-menu.sh there again." >&2
    exit 1
    ;;
esac

# The folder as the desktop entry writes it: in Exec quoted as an argument
# (\ " ` $ escaped, % doubled), then every \ doubled as in any string value;
# and each made safe as a replacement in sed (\ & |).
execArgument=$(printf '%s\n' "$here/quindle" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g' \
    -e 's/[\\&|]/\\&/g')
iconPath=$(printf '%s\n' "$here/quindle.png" | sed -e 's/\\/\\\\/g' -e 's/[\\&|]/\\&/g')

mkdir -p "$menu"
sed -e "s|^Exec=.*|Exec=\"$execArgument\"|" -e "s|^Icon=.*|Icon=$iconPath|" \
    "$here/org.quindle.Quindle.desktop" >"$menu/org.quindle.Quindle.desktop"
echo "Quindle is in the menu: $menu/org.quindle.Quindle.desktop"
