// rwindowopen - a function to run once the window opens
//
// What a program gives its window beyond what InitWindow takes, such as its icons
// (SetWindowIcons), can only be given once the window is there, which is after InitWindow. A
// part of the program that has no say in when InitWindow is called names a function here
// beforehand: InitWindow runs it as soon as the window is open, before the first frame and
// before raylib's drawing is set up, so the function gives the window things and draws nothing.
// Desktop platform (GLFW) only.

#ifndef RWINDOWOPEN_H
#define RWINDOWOPEN_H

#if defined(__cplusplus)
extern "C" {
#endif

// The function InitWindow runs once the window is open (one; a later call replaces it)
void WhenWindowOpens(void (*function)(void));

#if defined(__cplusplus)
}
#endif

#endif // RWINDOWOPEN_H
