// What the capture tests do with the game and look at in its folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game.h"
#include "gif.h"

std::string contents(const std::string &path);
// The PNG the game writes at `path`, once it is there and whole; nothing if it
// is not within a minute.
std::optional<Picture> savedPng(const std::string &path);
// When the file at `path` is first seen there (looking every half millisecond,
// up to a minute).
double thereBy(const std::string &path);
// Left Ctrl + F12: starts a recording, or stops the one running. Returns when
// F12 went down, as the X server has it.
double ctrlF12(Game &game);
// The lines of the log that hold the text.
std::vector<std::string> linesWith(const std::string &log, const std::string &text);
// The names in the folder, sorted.
std::vector<std::string> filesIn(const std::string &dir);

// When a recording ran, as seen from outside the game: it started after
// `keysDown` (the first Ctrl+F12 went down) and had taken its first picture by
// `fileThere` (its file is made once it holds one); it ended after `endAsked`
// (the second Ctrl+F12 went down, a signal was sent, the session's end was
// asked) and by `endedBy` (while that Ctrl+F12 was held, or the game exited).
struct RecordingSeen {
    double keysDown, fileThere, endAsked, endedBy;
};
// The recording plays for as long as it ran, whatever the pace of the frames.
void expectPlaysFor(const Gif &gif, const RecordingSeen &seen);
// At most 12 pictures a second of the recording, each shown long enough for
// viewers to show it for its time (a delay under 2 cs they show as 10 cs).
void expectPictures(const Gif &gif);

extern const std::string shotSaved;  // the log's words for a screenshot saved
extern const std::string recStarted; // ... a recording started
extern const std::string recSaved;   // ... a recording finished and saved
