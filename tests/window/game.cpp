#include "game.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <utility>

#include "x_server.h"

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void sleepFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quindle-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// The 32-bit items of the window's CARDINAL property `name`, at most `most`
// of them (Xlib hands them over as longs); none if it has no such property.
std::vector<long> cardinals(Display *display, Window window, const char *name, long most)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, most, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32)
        items.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + count);
    if (data != nullptr) XFree(data);
    return items;
}

long windowPid(Display *display, Window window)
{
    const std::vector<long> pid = cardinals(display, window, "_NET_WM_PID", 1);
    return pid.size() == 1 ? pid[0] : -1;
}

XErrorHandler defaultErrorHandler = nullptr;

// Windows come and go while the tests look for the game's (Wine's short-lived
// windows, the reference-text helper's): one gone between listing and asking
// is not an error of the test.
int ignoreVanishedWindows(Display *display, XErrorEvent *error)
{
    if (error->error_code == BadWindow) return 0;
    return defaultErrorHandler(display, error);
}

// What a window manager says of a window it shows (ICCCM's WM_STATE: the
// normal state, no icon window). The tests' X server has no window manager,
// and Wine 10 waits for one to say it before it takes the window's focus
// changes: until then it ignores a FocusOut, so a key held stays held.
void markShown(Display *display, Window window)
{
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long state[2] = {NormalState, None};
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(state), 2);
    XSync(display, False);
}

} // namespace

unsigned long findWindowOf(Display *display, pid_t pid)
{
    if (defaultErrorHandler == nullptr)
        defaultErrorHandler = XSetErrorHandler(ignoreVanishedWindows);

    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            XWindowAttributes attributes;
            if (windowPid(display, children[i]) == pid &&
                XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

namespace {

// The helper that renders the reference texts opens a window of its own over
// the game's: it runs before the game starts, never while it is watched.
const std::string &afterReferenceTexts(const std::string &workdir)
{
    referenceTexts();
    return workdir;
}

} // namespace

const char *windowsGame()
{
    const char *exe = std::getenv("QUINDLE_WINDOWS_EXE");
    return exe != nullptr && exe[0] != '\0' ? exe : nullptr;
}

const char *chrootGame()
{
    const char *game = std::getenv("QUINDLE_CHROOT_GAME");
    return game != nullptr && game[0] != '\0' ? game : nullptr;
}

Process startGame(const std::string &executable, const std::vector<std::string> &environment,
                  const std::string &workdir, const std::function<void()> &inChild)
{
    // The test X server, unless `environment` names another display.
    std::vector<std::string> env = {"DISPLAY=" + testDisplay()};
    env.insert(env.end(), environment.begin(), environment.end());
    if (chrootGame() != nullptr && executable == QUINDLE_EXE) {
        // ROOT:PATH, the system the game runs in and the game there. The shell
        // changes to the same folder there (the host's /tmp is bound into it)
        // and becomes the game, so the process is the game's.
        const std::string game = chrootGame();
        const size_t colon = game.find(':');
        return Process("/usr/sbin/chroot",
                       {game.substr(0, colon), "/bin/sh", "-c", "cd \"$0\" && exec \"$1\"", workdir,
                        game.substr(colon + 1)},
                       env, workdir, inChild);
    }
    if (windowsGame() == nullptr || executable != QUINDLE_EXE)
        return Process(executable, {}, env, workdir, inChild);
    // Wine's own messages off, so that standard error is the game's alone.
    env.push_back("WINEDEBUG=-all");
    env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
    return Process("/usr/bin/wine", {windowsGame()}, env, workdir, inChild);
}

Game::Game(const std::string &workdir, const std::string &executable,
           const std::function<void()> &inChild, double startSeconds)
    : process_(startGame(executable, {}, afterReferenceTexts(workdir), inChild))
{
    display_ = XOpenDisplay(testDisplay().c_str());
    if (display_ == nullptr) throw std::runtime_error("cannot connect to the test X server");

    const double deadline = now() + startSeconds;
    while (window_ == 0) {
        if (now() > deadline || !process_.running())
            throw std::runtime_error("quindle showed no window: " + howItEnded(process_.finish(1)));
        sleepFor(0.02);
        window_ = findWindowOf(display_, process_.pid());
    }
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);

    // The first frame is there once the background and the square are.
    for (;;) {
        const Picture picture = capture();
        if (picture.width >= 1280 && picture.height >= 720 && picture.at(0, 0) == background &&
            picture.at(660, 310) == squareBlue)
            break;
        if (now() > deadline) throw std::runtime_error("quindle drew no frame");
        sleepFor(0.01);
    }
    markShown(display_, window_);
}

Game::~Game()
{
    if (other_ != 0) XDestroyWindow(display_, other_);
    if (display_ != nullptr) XCloseDisplay(display_);
}

namespace {

XWindowAttributes attributesOf(Display *display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return attributes;
}

} // namespace

Picture Game::capture()
{
    const XWindowAttributes attributes = attributesOf(display_, window_);
    XImage *image = XGetImage(display_, window_, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) throw std::runtime_error("XGetImage failed");
    Picture picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.pixels.reserve(static_cast<size_t>(picture.width * picture.height));
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    for (int y = 0; y < picture.height; ++y) {
        const auto *line =
            reinterpret_cast<const std::uint32_t *>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(direct ? line[x] & 0xFFFFFF
                                            : static_cast<Rgb>(XGetPixel(image, x, y)));
    }
    XDestroyImage(image);
    return picture;
}

std::string Game::title()
{
    char *name = nullptr;
    std::string title;
    if (XFetchName(display_, window_, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

std::vector<Icon> Game::icons()
{
    const std::vector<long> items = cardinals(display_, window_, "_NET_WM_ICON", 1L << 22);
    std::vector<Icon> icons;
    size_t at = 0;
    while (at + 2 <= items.size()) {
        Icon icon;
        icon.width = static_cast<int>(items[at]);
        icon.height = static_cast<int>(items[at + 1]);
        const size_t size = static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height);
        if (icon.width <= 0 || icon.height <= 0 || at + 2 + size > items.size()) break;
        for (size_t i = 0; i < size; ++i)
            icon.pixels.push_back(static_cast<std::uint32_t>(items[at + 2 + i]));
        icons.push_back(std::move(icon));
        at += 2 + size;
    }
    return icons;
}

std::string Game::windowClass()
{
    std::string named;
    XClassHint hint{};
    if (XGetClassHint(display_, window_, &hint)) {
        if (hint.res_class != nullptr) named = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return named;
}

int Game::width()
{
    return attributesOf(display_, window_).width;
}

int Game::height()
{
    return attributesOf(display_, window_).height;
}

void Game::press(const std::vector<unsigned long> &keysyms)
{
    for (unsigned long keysym : keysyms)
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), True, CurrentTime);
    XSync(display_, False);
}

void Game::release(const std::vector<unsigned long> &keysyms)
{
    for (unsigned long keysym : keysyms)
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), False, CurrentTime);
    XSync(display_, False);
}

void Game::pressAt(unsigned keycode)
{
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    XSync(display_, False);
}

void Game::releaseAt(unsigned keycode)
{
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    XSync(display_, False);
}

void Game::tap(unsigned long keysym)
{
    press({keysym});
    sleepFor(tapSeconds);
    release({keysym});
}

double Game::quickTap(const std::vector<unsigned long> &keysyms)
{
    const double started = now();
    press(keysyms);
    sleepFor(quickTapSeconds);
    release(keysyms);
    return now() - started;
}

void Game::focusElsewhere()
{
    const Window root = DefaultRootWindow(display_);
    other_ = XCreateSimpleWindow(display_, root, 0, 0, 20, 20, 0, 0, 0);
    XSelectInput(display_, other_, StructureNotifyMask);
    XMapWindow(display_, other_);
    XEvent event;
    do
        XNextEvent(display_, &event);
    while (event.type != MapNotify);
    // As a player's click on another window would: the pointer goes there too.
    XWarpPointer(display_, None, other_, 0, 0, 0, 0, 10, 10);
    XSetInputFocus(display_, other_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

void Game::requestClose()
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &event);
    XSync(display_, False);
}
