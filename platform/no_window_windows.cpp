// Windows: the build for an older OpenGL is a DLL beside this executable or
// DLL (QUINDLE_OLDER_OPENGL_GAME, relative to its folder), loaded into this
// process and played there, so that what started the game sees one program
// with one window. Otherwise the game is a GUI program with no console, so the
// line goes into a message box (and to standard error, for whoever started it
// from a console).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "no_window.h"
#include "rwindowfail.h"

// raylib.h and windows.h cannot be included together (Rectangle, CloseWindow):
// the one raylib call made here, and its log level LOG_INFO.
extern "C" void TraceLog(int logLevel, const char *text, ...);

namespace {

constexpr int logInfo = 3;

constexpr const wchar_t *needs =
    L"Quindle needs a graphics driver with OpenGL " QUINDLE_LEAST_OPENGL " or newer.";

void tell(const std::wstring &what)
{
    const std::wstring why = what + L" " + needs;
    std::fputws((L"quindle: no window: " + why + L"\n").c_str(), stderr);
    MessageBoxW(nullptr, (L"Quindle could not open its window: " + why).c_str(), L"Quindle",
                MB_OK | MB_ICONERROR);
}

// Plays the older build and ends with its status; returns only where it could
// not be loaded, saying why.
void playOlderGame()
{
    // The folder of the module this code is in: the executable's, or an older build's DLL's.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&playOlderGame), &self);
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()))) ==
           path.size())
        path.resize(path.size() * 2);
    path.resize(length);
    path.erase(path.find_last_of(L"\\/") + 1);
    const std::string older = QUINDLE_OLDER_OPENGL_GAME;
    path += std::wstring(older.begin(), older.end());

    TraceLog(logInfo,
             "GL: No OpenGL " QUINDLE_OPENGL " here: its OpenGL " QUINDLE_OLDER_OPENGL
             " build takes over (%s)",
             older.c_str());
    std::fflush(stdout);
    HMODULE game = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // GetProcAddress gives any function as FARPROC: through void (*)() to its own type.
    const FARPROC entry = game != nullptr ? GetProcAddress(game, "QuindleMain") : nullptr;
    const auto play = reinterpret_cast<int (*)()>(reinterpret_cast<void (*)()>(entry));
    if (play != nullptr) std::exit(play());
    tell(
        L"it has no "
        L"OpenGL " QUINDLE_OPENGL L", and the game's build for OpenGL " QUINDLE_OLDER_OPENGL L", " +
        path + L", could not be loaded (error " + std::to_wstring(GetLastError()) + L").");
}

} // namespace

void handOverOrTellNoWindow()
{
    if (GetWindowFailure() == WINDOW_FAILURE_OPENGL_VERSION && QUINDLE_OLDER_OPENGL_GAME[0] != '\0')
        return playOlderGame();
    tell(L"the graphics driver has no OpenGL that it can draw with.");
}
