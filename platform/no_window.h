// What the game does when its window could not be opened, the way this
// platform lets a program do it: where the display has OpenGL, but not the
// version this build draws with, the game's build for an older OpenGL takes
// over; otherwise one clear line says what is missing.
#pragma once

// Returns only where no other build took over.
void handOverOrTellNoWindow();
