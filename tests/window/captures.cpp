/*
 * Polls for the capture files the game writes while a test runs, and turns its log and folder into
 * lists a test can compare. Waits end at a 60-second deadline, so a missing file fails a test
 * instead of hanging it. The GIF checks work on a recording already read.
 */
#include "captures.h"

#include <X11/keysym.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

const std::string shotSaved = "Screenshot taken successfully";
const std::string recStarted = "Start animated GIF recording";
const std::string recSaved = "Finish animated GIF recording";

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<Picture> savedPng(const std::string &path)
{
    const double deadline = now() + 60;
    for (;;) {
        // On Windows the file is there, empty, for the moment before it is written.
        if (std::optional<Picture> png = readPng(path)) return png;
        if (now() > deadline) return std::nullopt;
        sleepFor(0.05);
    }
}

// The time comes back after a timeout too, so the result alone does not tell that the file exists.
double thereBy(const std::string &path)
{
    const double deadline = now() + 60;
    while (!std::filesystem::exists(path) && now() < deadline)
        sleepFor(0.0005);
    return now();
}

// With times 0, 0.1, 1.1 and 1.2 in the struct's order, the GIF must play between 0.99 and 1.21 s.
void expectPlaysFor(const Gif &gif, const RecordingSeen &seen)
{
    // The delays count whole centiseconds, the remainder carried.
    EXPECT_GE(gif.seconds(), seen.endAsked - seen.fileThere - 0.01) << gif.pictures.size();
    EXPECT_LE(gif.seconds(), seen.endedBy - seen.keysDown + 0.01) << gif.pictures.size();
}

void expectPictures(const Gif &gif)
{
    // The extra one is the picture at the very start: 0.5 s allows 7.
    EXPECT_LE(static_cast<double>(gif.pictures.size()), 12 * gif.seconds() + 1);
    for (int delay : gif.delays)
        EXPECT_GE(delay, 2) << "viewers show a delay under 2 cs as 10 cs";
}

double ctrlF12(Game &game)
{
    game.press({XK_Control_L});
    game.press({XK_F12});
    // Read after press() has synced with the X server, so the key is already down there.
    const double down = now();
    sleepFor(tapSeconds);
    game.release({XK_F12});
    game.release({XK_Control_L});
    return down;
}

std::vector<std::string> linesWith(const std::string &log, const std::string &text)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

std::vector<std::string> filesIn(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, and tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}
