// The X server the window tests run on: an Xvfb of their own, started on first
// use and stopped when the test program ends.
#pragma once

#include <string>

// The display name (":N") of the test X server.
const std::string &testDisplay();
