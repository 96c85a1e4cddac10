#!/usr/bin/env bash
# Builds the .deb and checks it without touching this machine: lintian,
# desktop-file-validate, man and appstreamcli on what it holds, that apt can
# resolve its dependencies (a simulation), its files and their modes, and the
# game started from the package unpacked into a temporary folder until its
# first frame, then Escape.
# With CI set (a throwaway machine), it also installs the package with apt,
# plays the installed game and purges it again. Needs a build of the dev preset.
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/checks.sh
source scripts/lib/progress.sh

configure package
build package
rm -f build/package/quindle_*.deb
cpack --preset package >/dev/null
deb=$(ls build/package/quindle_*_amd64.deb)
echo "built $deb"
dpkg-deb --field "$deb" Depends

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"

# (Run as root, lintian would say it is not recommended: it only reads the package.)
# Where its lintian has an AppStream check (Debian 13's), that is the validation
# of the package's tree below, which knows the one fault it may have.
lintianOptions=(--allow-root --fail-on error,warning)
if lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1; then
    lintianOptions+=(--suppress-tags appstream-metadata-validation-failed)
fi
check "lintian finds no error or warning" lintian "${lintianOptions[@]}" "$deb"
check "the desktop entry is valid" \
    desktop-file-validate "$unpacked/usr/share/applications/org.quindle.Quindle.desktop"
# The AppStream validator's errors and warnings on the package's tree (the
# metadata with the desktop entry and icons it names), but for the homepage:
# AppStream 1.0 (Debian 13) warns of a missing one, and the metadata names one
# only where a packager sets QUINDLE_WEBSITE, since the game has none of its own.
appstreamFaults() {
    local report
    report=$(appstreamcli validate-tree --no-net --format=yaml "$1") || true
    if ! grep -q '^Passed: ' <<<"$report"; then
        echo "appstreamcli gave no verdict: $report"
        return
    fi
    awk '/^- tag: / { tag = $3 }
         /^  severity: (error|warning)$/ && tag != "url-homepage-missing" { print tag }' <<<"$report"
}
metainfo=usr/share/metainfo/org.quindle.Quindle.metainfo.xml
metadataValid() {
    local faults
    faults=$(appstreamFaults "$unpacked")
    [ -z "$faults" ] || { echo "$faults"; return 1; }
    ! grep -qE '<url|<screenshot' "$unpacked/$metainfo"
}
check "the AppStream metadata is valid, and names no homepage or screenshot host" metadataValid
# With the website a packager sets: only configuring makes the metadata.
websiteMetainfo() {
    local site=https://games.example.net/quindle/ out=build/package-website
    cmake --preset package -B "$out" -DQUINDLE_WEBSITE="$site" >/dev/null &&
        appstreamcli validate --no-net "$out/org.quindle.Quindle.metainfo.xml" &&
        grep -qF "<url type=\"homepage\">$site</url>" "$out/org.quindle.Quindle.metainfo.xml" &&
        grep -qF ">${site}screenshots/quindle.png</image>" "$out/org.quindle.Quindle.metainfo.xml"
}
check "with QUINDLE_WEBSITE set, the metadata names it as homepage and screenshot host, and is valid" \
    websiteMetainfo
check "the manual page has no warnings" \
    sh -c "[ -z \"\$(man --warnings -l '$unpacked/usr/share/man/man6/quindle.6.gz' 2>&1 >/dev/null)\" ]"
check "apt can resolve its dependencies (simulated, nothing installed)" \
    sh -c "apt-get install --simulate -qq './$deb' >/dev/null"

# Every file where a Debian system looks for it, owned by root, with its mode.
expected_files() {
    cat <<'FILES'
-rwxr-xr-x ./usr/games/quindle
-rwxr-xr-x ./usr/libexec/quindle/quindle-gl11
-rwxr-xr-x ./usr/libexec/quindle/quindle-gl21
-rw-r--r-- ./usr/share/applications/org.quindle.Quindle.desktop
-rw-r--r-- ./usr/share/doc/quindle/changelog.gz
-rw-r--r-- ./usr/share/doc/quindle/copyright
-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/quindle.png
-rw-r--r-- ./usr/share/icons/hicolor/16x16/apps/quindle.png
-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/quindle.png
-rw-r--r-- ./usr/share/icons/hicolor/32x32/apps/quindle.png
-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/quindle.png
-rw-r--r-- ./usr/share/icons/hicolor/64x64/apps/quindle.png
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/quindle.svg
-rw-r--r-- ./usr/share/man/man6/quindle.6.gz
-rw-r--r-- ./usr/share/metainfo/org.quindle.Quindle.metainfo.xml
FILES
}
packaged_files() {
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ && $2 == "root/root" { print $1, $6 }' | sort -k2
}
filesAndModes() {
    [ "$(packaged_files)" = "$(expected_files)" ] || { diff <(expected_files) <(packaged_files); return 1; }
}
check "its files, owned by root, with their modes" filesAndModes

# Every entry of the package (its members and their files) is dated by the release.
epoch=$(release_epoch)
datedByRelease() {
    local files members
    files=$(TZ=UTC dpkg-deb -c "$deb" | awk '{ print $4, $5 }' | sort -u)
    members=$(TZ=UTC ar tv "$deb" | awk '{ print $4, $5, $6, $7 }' | sort -u)
    [ "$files" = "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')" ] &&
        [ "$members" = "$(date -u -d "@$epoch" '+%b %-d %H:%M %Y')" ] ||
        { echo "files dated $files; members dated $members"; return 1; }
}
check "every file in it is dated by the release, not the build" datedByRelease

playFirstFrame() { # EXECUTABLE [MESA_GL_VERSION_OVERRIDE]
    local out
    out=$(env QUINDLE_INSTALLED="$1" ${2:+MESA_GL_VERSION_OVERRIDE=$2} build/dev/tests/window_tests \
        --gtest_filter='Installed.*' 2>&1) || { echo "$out"; return 1; }
    echo "$out" | grep -q '^\[       OK \] Installed\.' || { echo "$out"; return 1; }
}
check "the game from the unpacked package shows its first frame and ends on Escape with 0" \
    playFirstFrame "$unpacked/usr/games/quindle"
playOlderFirstFrames() { # EXECUTABLE
    playFirstFrame "$1" 2.1 && playFirstFrame "$1" 1.1
}
check "so does it where Mesa offers OpenGL 2.1 and 1.1: its builds in /usr/libexec/quindle take over" \
    playOlderFirstFrames "$unpacked/usr/games/quindle"

if [ -n "${CI:-}" ]; then
    # A throwaway machine: install it for real, play it and take it away.
    root=()
    [ "$(id -u)" -eq 0 ] || root=(sudo)
    if dpkg -s quindle >/dev/null 2>&1; then
        echo "quindle is installed on this machine already; not touching it" >&2
        exit 1
    fi
    trap '"${root[@]}" apt-get remove --purge -y -qq quindle >/dev/null 2>&1 || true; rm -rf "$unpacked"' EXIT
    # apt's and dpkg's own words go to logs, shown where they fail.
    check "apt installs the package" runStep "apt: installing the package" build/logs/package-test-install.log '' \
        "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "./$deb"
    check "the installed game shows its first frame and ends on Escape with 0" \
        playFirstFrame /usr/games/quindle
    check "apt removes the package cleanly" runStep "apt: removing the package" build/logs/package-test-remove.log '' \
        "${root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y quindle
    check "nothing of it is left" sh -c '! dpkg -s quindle >/dev/null 2>&1 &&
        test ! -e /usr/games/quindle && test ! -e /usr/share/doc/quindle'
else
    echo "(CI is not set: the package was not installed on this machine)"
fi

summary packaging
