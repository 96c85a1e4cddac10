#include "captures.h"

#include <X11/keysym.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

const std::string shotSaved = "Screenshot taken successfully";
const std::string recStarted = "Start animated GIF recording";
const std::string recSaved = "Finish animated GIF recording";

std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool appears(const std::string &path)
{
    const double deadline = now() + 60;
    while (!std::filesystem::exists(path)) {
        if (now() > deadline) return false;
        sleepFor(0.05);
    }
    sleepFor(0.2); // let the write finish
    return true;
}

double ctrlF12(Game &game)
{
    game.press({XK_Control_L});
    game.press({XK_F12});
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
    std::sort(names.begin(), names.end());
    return names;
}
