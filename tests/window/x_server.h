// The X server the window tests run on: an Xvfb of their own, started on first
// use and stopped when the test program ends.
#pragma once

#include <string>

// The display name (":N") of the test X server.
const std::string &testDisplay();

// A second X server, as the first but without GLX: a display with no OpenGL.
const std::string &displayWithoutOpenGL();

// Switches the test X server's keyboard to an XKB layout (and variant), as a
// player's desktop does; the keys' X keycodes, their places, stay.
void setKeyboardLayout(const std::string &layout, const std::string &variant = "");

// The X keycode of the key that gives `keysym` in the test X server's layout now.
unsigned keycodeOf(unsigned long keysym);
