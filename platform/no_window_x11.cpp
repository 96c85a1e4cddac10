// Linux: the build for an older OpenGL takes over in the same process (exec),
// so that neither the player nor what started the game sees the hand-over. It
// is found beside this executable (QUINDLE_OLDER_OPENGL_GAME, relative to its
// folder), never on the PATH. Otherwise one line on standard error tells a
// display that is missing or cannot be reached from one without any OpenGL
// the game can draw with.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "no_window.h"
#include "raylib.h"
#include "rwindowfail.h"

namespace {

constexpr const char *needs =
    "Quindle needs an X11 display with OpenGL " QUINDLE_LEAST_OPENGL " or newer";

// The older build's path, from this executable's own; "" if that is unknown.
std::string olderGame()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    std::string path(self, static_cast<size_t>(length));
    path.erase(path.rfind('/') + 1);
    return path + QUINDLE_OLDER_OPENGL_GAME;
}

} // namespace

void handOverOrTellNoWindow()
{
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        std::fprintf(stderr, "quindle: no window: DISPLAY is not set; %s\n", needs);
        return;
    }

    switch (GetWindowFailure()) {
    case WINDOW_FAILURE_NO_DISPLAY:
        std::fprintf(stderr, "quindle: no window: the display \"%s\" cannot be reached; %s\n",
                     display, needs);
        return;
    case WINDOW_FAILURE_OPENGL_VERSION:
        if (QUINDLE_OLDER_OPENGL_GAME[0] != '\0') {
            const std::string older = olderGame();
            TraceLog(LOG_INFO,
                     "GL: No OpenGL " QUINDLE_OPENGL " here: its OpenGL " QUINDLE_OLDER_OPENGL
                     " build takes over (%s)",
                     older.c_str());
            std::fflush(stdout);
            char name[] = "quindle";
            char *const arguments[] = {name, nullptr};
            execv(older.c_str(), arguments);
            std::fprintf(stderr,
                         "quindle: no window on display \"%s\": it has no OpenGL " QUINDLE_OPENGL
                         ", and the game's build for OpenGL " QUINDLE_OLDER_OPENGL
                         ", %s, cannot be started (%s); %s\n",
                         display, older.c_str(), std::strerror(errno), needs);
            return;
        }
        break;
    case WINDOW_FAILURE_NO_OPENGL:
        break;
    default:
        std::fprintf(stderr, "quindle: no window on display \"%s\" (raylib's log says why); %s\n",
                     display, needs);
        return;
    }
    std::fprintf(stderr,
                 "quindle: no window on display \"%s\": it has no OpenGL that Quindle can draw "
                 "with; %s\n",
                 display, needs);
}
