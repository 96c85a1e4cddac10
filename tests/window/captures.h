// What the capture tests do with the game and look at in its folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game.h"

std::string contents(const std::string &path);
// The PNG the game writes at `path`, once it is there and whole; nothing if it
// is not within a minute.
std::optional<Picture> savedPng(const std::string &path);
// Left Ctrl + F12: starts a recording, or stops the one running. Returns when
// F12 went down, as the X server has it.
double ctrlF12(Game &game);
// The lines of the log that hold the text.
std::vector<std::string> linesWith(const std::string &log, const std::string &text);
// The names in the folder, sorted.
std::vector<std::string> filesIn(const std::string &dir);

extern const std::string shotSaved;  // the log's words for a screenshot saved
extern const std::string recStarted; // ... a recording started
extern const std::string recSaved;   // ... a recording finished and saved
