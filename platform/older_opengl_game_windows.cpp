// Windows: the game built for an older OpenGL is a DLL, whose one entry the
// game built for a newer one calls where its window could not be made
// (no_window_windows.cpp): the whole game, main() and all (renamed
// quindle_main when it is built).
int quindle_main();

extern "C" __declspec(dllexport) int QuindleMain()
{
    return quindle_main();
}
