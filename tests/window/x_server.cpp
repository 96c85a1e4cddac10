/*
 * Starts Xvfb servers on demand and hands out their display names. Each display function keeps its
 * server in a function-local static, so the first call pays for the startup and later calls return
 * the same string. The keyboard helpers go through testDisplay(), so they start that server if
 * need be and don't touch the one without GLX.
 */
#include "x_server.h"

#include <X11/Xlib.h>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

#include "process.h"

namespace {

struct XServer {
    std::unique_ptr<Process> process;
    std::string display;

    // `extra`: more of Xvfb's options.
    explicit XServer(const std::vector<std::string> &extra = {})
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
        // -displayfd: Xvfb picks a free display and writes its number once it
        // accepts connections. -noreset: it keeps its state, such as a keyboard
        // layout set, when its last client leaves.
        std::vector<std::string> options{"-displayfd",   std::to_string(pipeFds[1]),
                                         "-screen",      "0",
                                         "1920x1080x24", "-nolisten",
                                         "tcp",          "-noreset"};
        options.insert(options.end(), extra.begin(), extra.end());
        process = std::make_unique<Process>("/usr/bin/Xvfb", options, std::vector<std::string>{});
        // While this process held the write end open, the read below could not see end of file if
        // Xvfb exited early.
        close(pipeFds[1]);

        std::string number;
        pollfd ready{pipeFds[0], POLLIN, 0};
        char c;
        // The 20000 ms limit applies to each byte, not the whole number. Reading "7" and then a
        // newline gives ":7".
        while (poll(&ready, 1, 20000) == 1 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeFds[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb did not start: " + process->finish(5).err);
        display = ":" + number;
    }
};

} // namespace

const std::string &testDisplay()
{
    // If the constructor throws, the static stays uninitialised and the next call tries again.
    static XServer server;
    return server.display;
}

const std::string &displayWithoutOpenGL()
{
    static XServer server({"-extension", "GLX"});
    return server.display;
}

void setKeyboardLayout(const std::string &layout, const std::string &variant)
{
    Process setxkbmap("/usr/bin/setxkbmap",
                      {"-display", testDisplay(), "-layout", layout, "-variant", variant}, {});
    const Finished done = setxkbmap.finish(20);
    if (!done.exited || done.status != 0)
        throw std::runtime_error("setxkbmap " + layout + " " + variant + " failed: " + done.err);
}

unsigned keycodeOf(unsigned long keysym)
{
    // Xlib caches the key mapping per connection, so a fresh one sees the layout set last.
    Display *display = XOpenDisplay(testDisplay().c_str());
    if (display == nullptr) throw std::runtime_error("cannot connect to the test X server");
    const unsigned keycode = XKeysymToKeycode(display, keysym);
    XCloseDisplay(display);
    // XKeysymToKeycode returns 0 when no key has the keysym.
    if (keycode == 0) throw std::runtime_error("no key gives keysym " + std::to_string(keysym));
    return keycode;
}
