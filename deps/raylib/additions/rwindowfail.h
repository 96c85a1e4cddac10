// rwindowfail - why InitWindow opened no window
//
// InitWindow returns without a window where none can be opened (IsWindowReady() is then false).
// A program that asks here why can tell the player what is missing, or, where the display has
// OpenGL but not the version this raylib was built to draw with, start its build for an older one.
// Desktop platform (GLFW) only.

#ifndef RWINDOWFAIL_H
#define RWINDOWFAIL_H

#if defined(__cplusplus)
extern "C" {
#endif

typedef enum {
    WINDOW_FAILURE_NONE = 0,       // A window opened, or InitWindow has not been called
    WINDOW_FAILURE_NO_DISPLAY,     // No display to open it on: none named, or none there
    WINDOW_FAILURE_OPENGL_VERSION, // The display has OpenGL, but not the version asked for
    WINDOW_FAILURE_NO_OPENGL,      // The display has no OpenGL, or none for a window like this
    WINDOW_FAILURE_OTHER           // Anything else that stopped the window
} WindowFailure;

// Why the last InitWindow opened no window
WindowFailure GetWindowFailure(void);

#if defined(__cplusplus)
}
#endif

#endif // RWINDOWFAIL_H
