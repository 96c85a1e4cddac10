// Telling the player that the game's window could not be opened, the way this
// platform lets a program do that: one clear line saying what is needed.
#pragma once

void tellNoWindow();
