// What each frame of a rig run showed, and the game state it ended with.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rig.h"

struct FrameView {
    int squareX = 0; // corner of the blue square drawn this frame
    int squareY = 0;
    std::string score; // the numbers shown this frame
    std::string x;
    std::string y;
    int endX = 0; // game state when the frame ended
    int endY = 0;
    int endScore = 0;
    bool endHit = false;
};

FrameView viewOf(const rig::Frame &frame);

// Runs `frames` frames of `script` (its close requests are ignored) and returns
// what each showed.
std::vector<FrameView> play(long frames, const rig::Script &script,
                            const std::function<void()> &beforeStart = {});

// The same keys held from frame 1 on.
std::vector<FrameView> playHolding(unsigned keys, long frames,
                                   const std::function<void()> &beforeStart = {});
