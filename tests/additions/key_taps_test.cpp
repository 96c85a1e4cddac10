// The key taps of Quindle's raylib, without a window: what each frame sees of
// a key, given the key's events that came in before it.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include "rkeytaps.h"
}

namespace {

struct Case {
    const char *name;
    // One entry per frame: the events that come in before it, 'p' a press
    // and 'r' a release of the key.
    std::vector<std::string> eventsBeforeFrame;
    // Whether each frame sees the key down.
    std::vector<bool> seenDown;
};

// The key state each frame sees.
std::vector<bool> framesSee(const std::vector<std::string> &eventsBeforeFrame, int key)
{
    KeyTaps taps = {};
    char keyState[KEY_TAPS_KEYS] = {};
    std::vector<bool> seen;
    for (const std::string &events : eventsBeforeFrame) {
        for (char event : events) {
            if (event == 'p')
                KeyTapPress(&taps, keyState, key);
            else
                KeyTapRelease(&taps, keyState, key);
        }
        KeyTapsBeforeFrame(&taps, keyState);
        seen.push_back(keyState[key] != 0);
    }
    return seen;
}

} // namespace

TEST(KeyTaps, WhatTheFramesSeeOfAKey)
{
    const std::vector<Case> cases = {
        {"held over three frames", {"p", "", "", "r", ""}, {true, true, true, false, false}},
        {"pressed, and released a frame later", {"p", "r", ""}, {true, false, false}},
        {"tapped between two frames: down for one", {"pr", "", ""}, {true, false, false}},
        {"two taps between the same two frames: down for one",
         {"prpr", "", ""},
         {true, false, false}},
        {"a tap before each of two frames: down for each", {"pr", "pr", ""}, {true, true, false}},
        {"tapped, then pressed again before the next frame: held",
         {"pr", "p", ""},
         {true, true, true}},
        {"held, let go and tapped before one frame: one frame more",
         {"p", "rpr", "", ""},
         {true, true, false, false}},
        {"held, let go and pressed again before one frame: still held",
         {"p", "rp", "", "r"},
         {true, true, true, false}},
        {"let go without a press (held before the game began)", {"r", ""}, {false, false}},
        {"no events", {"", ""}, {false, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(framesSee(c.eventsBeforeFrame, 87), c.seenDown) << c.name;
}

namespace {

constexpr int leftCtrl = 341;
constexpr int f12 = 301;
constexpr int keyA = 65;
constexpr int keyD = 68;

struct TwoKeys {
    KeyTaps taps = {};
    char state[KEY_TAPS_KEYS] = {};
    void press(int key) { KeyTapPress(&taps, state, key); }
    void release(int key) { KeyTapRelease(&taps, state, key); }
    std::pair<bool, bool> frameSees(int first, int second)
    {
        KeyTapsBeforeFrame(&taps, state);
        return {state[first] != 0, state[second] != 0};
    }
};

} // namespace

TEST(KeyTaps, AChordMadeWithinAFrameIsSeenWhole)
{
    // Ctrl held, F12 tapped and Ctrl let go, all before one frame: that frame
    // sees Ctrl + F12, the next one neither.
    TwoKeys keys;
    keys.press(leftCtrl);
    EXPECT_EQ(keys.frameSees(leftCtrl, f12), std::make_pair(true, false));
    keys.press(f12);
    keys.release(f12);
    keys.release(leftCtrl);
    EXPECT_EQ(keys.frameSees(leftCtrl, f12), std::make_pair(true, true));
    EXPECT_EQ(keys.frameSees(leftCtrl, f12), std::make_pair(false, false));
}

TEST(KeyTaps, AHeldKeyLetGoBeforeAnyPressGoesUpAtOnce)
{
    // D held, then within one frame: D let go and A pressed, and the frame
    // sees A alone; or A pressed and D let go, and as both were down at A's
    // press, the frame sees both, the next one A alone.
    for (const bool aFirst : {false, true}) {
        TwoKeys keys;
        keys.press(keyD);
        keys.frameSees(keyD, keyA);
        if (aFirst) keys.press(keyA);
        keys.release(keyD);
        if (!aFirst) keys.press(keyA);
        EXPECT_EQ(keys.frameSees(keyD, keyA), std::make_pair(aFirst, true)) << aFirst;
        EXPECT_EQ(keys.frameSees(keyD, keyA), std::make_pair(false, true)) << aFirst;
    }
}

TEST(KeyTaps, KeysOutsideTheTableAreLeftAlone)
{
    KeyTaps taps = {};
    char keyState[KEY_TAPS_KEYS + 1] = {};
    for (int key : {-1, KEY_TAPS_KEYS}) {
        KeyTapPress(&taps, keyState, key);
        KeyTapRelease(&taps, keyState, key);
    }
    KeyTapsBeforeFrame(&taps, keyState);
    EXPECT_EQ(keyState[KEY_TAPS_KEYS], 0);
}
