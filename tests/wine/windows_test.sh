#!/usr/bin/env bash
# Tests the Windows build as players get it: builds quindle.exe and the zip
# (the windows preset, cross-compiled with mingw-w64), unzips it, checks the
# executable as a Windows file, and plays the unzipped game under Wine on the
# real-window suite's own X server, through XTest and the window's pixels.
# Needs a build of the dev preset (for the window tests) and Wine.
set -euo pipefail
cd "$(dirname "$0")/../.."

source scripts/lib/progress.sh
version=$(sed -n 's/^project(Quindle VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
configure windows
build windows
zip=build/windows/quindle-$version-win64.zip
ls -l "$zip"

work=$(mktemp -d)
# Wine's own processes may still be writing in its prefix when the tests end:
# they are ended, and waited for, before the folder goes.
cleanUp() {
    if [ -d "$work/wine" ]; then
        WINEPREFIX="$work/wine" wineserver -k 2>/dev/null || true
        WINEPREFIX="$work/wine" wineserver -w 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanUp EXIT
(cd "$work" && cmake -E tar xf "$OLDPWD/$zip")
game="$work/quindle-$version-win64"

source tests/checks.sh

check "the zip holds the game, its builds for older OpenGL, a README for players and the licences" sh -c "
    cd '$game' && test -f quindle.exe && test -f README.txt && test -f LICENSE.txt &&
    test -f licenses/raylib-LICENSE.txt && test -f licenses/glfw-LICENSE.txt &&
    test -f licenses/COPYRIGHT.txt && test -f licenses/mingw-w64-runtime-COPYRIGHT.txt &&
    test -f older-opengl/quindle-gl21.dll && test -f older-opengl/quindle-gl11.dll &&
    test \"\$(ls | wc -l)\" -eq 5 && test \"\$(ls older-opengl | wc -l)\" -eq 2"
epoch=$(release_epoch)
check "quindle.exe is a static 64-bit GUI program with icon, version and the release's time" \
    python3 tests/wine/check_pe.py "$game/quindle.exe" "$version" "$epoch"
zipDatedAndOrdered() {
    python3 - "$zip" "$epoch" <<'PY'
import sys, time, zipfile
entries = zipfile.ZipFile(sys.argv[1]).infolist()
names = [e.filename for e in entries]
dated = time.gmtime(int(sys.argv[2]))[:6]
dated = dated[:5] + (dated[5] // 2 * 2,)  # zip times count in steps of 2 s
wrong = [e.filename for e in entries if e.date_time != dated or e.extra
         or e.external_attr >> 16 not in (0o40755, 0o100644)]
print("out of order" if names != sorted(names) else "", *wrong)
sys.exit(names != sorted(names) or bool(wrong))
PY
}
check "the zip's entries: sorted, dated by the release, modes 755 and 644, no owners" zipDatedAndOrdered

# A Wine prefix of its own, made on a screen of the tests' size: Wine takes
# the desktop's size from the display it first runs on.
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
makePrefix() {
    xvfb-run -a -s "-screen 0 1920x1080x24" wine wineboot --init && wineserver --wait
}
runStep "wine: making its prefix (wineboot, about a minute)" build/logs/wineboot.log '' makePrefix

windowsTests() {
    QUINDLE_WINDOWS_EXE="$game/quindle.exe" build/dev/tests/window_tests \
        --gtest_filter="$1"
}
check "the window, the first frame pixel for pixel, the keys and the score" windowsTests \
    'RealWindow.*:Edges/LeavingTheField.*'
# The game reads a key's scancode, its place. Wine makes scancodes from the X
# layout's letters by tables of its own: French and German keys get their
# places' scancodes, as on Windows; Dvorak keys get their letters' ones, so
# that layout is not one Wine can show.
check "the keys by their place with US, French and German layouts" windowsTests \
    'Layouts/KeysByPlace.*-Layouts/KeysByPlace.*/Dvorak'
check "F12 and Ctrl+F12: captures created new, never overwriting, kept at exit, at true speed" \
    windowsTests 'CaptureKeys.*:Endings/RecordingRunningAtTheEnd.*:Recording.PlaysBack*'
check "no OpenGL at all: a message box, then status 1; frames paced by deadlines; the session's end" \
    windowsTests 'OnWindows.*'
# Where the driver offers less than OpenGL 3.3 core (Mesa made to, under Wine's
# WGL), the builds for older OpenGL in older-opengl\ take over.
olderOpenGLTests() {
    MESA_GL_VERSION_OVERRIDE=$1 QUINDLE_EXPECTED_OPENGL=$2 windowsTests \
        'RealWindow.*:CaptureKeys.F12*:CaptureKeys.CtrlF12*:Recording.PlaysBack*'
}
check "Mesa at OpenGL 3.1: the OpenGL 2.1 build plays, its first frame, keys and captures exact" \
    olderOpenGLTests 3.1 2.1
check "Mesa at OpenGL 1.1, as Windows' own renderer: the OpenGL 1.1 build plays the same" \
    olderOpenGLTests 1.1 1.1

summary windows
