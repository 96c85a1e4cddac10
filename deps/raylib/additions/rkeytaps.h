// rkeytaps - a key tapped between two frames is held for one frame
//
// raylib sets a key's state as its events come in, so a press and its release that both come in
// between two frames leave no trace: a quick tap is lost. On the desktop that is a tap shorter
// than a frame; in the browser, where events come in between the browser's animation frames and
// several frames can run at one, a tap shorter than the gap between two animation frames.
//
// Here a release that comes in after a press since the last frame read the keys waits: the next
// frame sees the key down, and the one after it up. So a frame sees every key that was down at the
// last press before it, and those down now: a tap is seen, and so is a chord made within a frame,
// such as Ctrl held, F12 tapped and Ctrl let go. A release with no press before it since the last
// frame goes up at once, as before. Pure bookkeeping on the key state, kept apart so it can be
// tested without a window.

#ifndef RKEYTAPS_H
#define RKEYTAPS_H

#include <stdbool.h>

// Keys as raylib counts them (MAX_KEYBOARD_KEYS)
#define KEY_TAPS_KEYS 512

typedef struct KeyTaps {
    bool pressSinceFrame;               // A key was pressed since the last frame read the keys
    bool releaseWaiting[KEY_TAPS_KEYS]; // Released after that press: up for the frame after next
    bool releaseDue[KEY_TAPS_KEYS];     // Released before the last frame: up for the next one
} KeyTaps;

// A key went down: down now
static inline void KeyTapPress(KeyTaps *taps, char *keyState, int key)
{
    if ((key < 0) || (key >= KEY_TAPS_KEYS)) return;
    keyState[key] = 1;
    taps->pressSinceFrame = true;
    taps->releaseWaiting[key] = false;
    taps->releaseDue[key] = false;
}

// A key went up: up now, unless a key was pressed since the last frame read the keys
static inline void KeyTapRelease(KeyTaps *taps, char *keyState, int key)
{
    if ((key < 0) || (key >= KEY_TAPS_KEYS)) return;
    if (taps->pressSinceFrame)
        taps->releaseWaiting[key] = true;
    else
        keyState[key] = 0;
}

// Once the events for a frame are in, before it reads the keys (on the desktop at the end of the
// input poll; in the browser, where key events come in while the game waits for its animation
// frame, at the end of that wait): the releases that waited for the frame before go up, and those
// that came in since wait for this one
static inline void KeyTapsBeforeFrame(KeyTaps *taps, char *keyState)
{
    for (int key = 0; key < KEY_TAPS_KEYS; key++) {
        if (taps->releaseDue[key]) keyState[key] = 0;
        taps->releaseDue[key] = taps->releaseWaiting[key];
        taps->releaseWaiting[key] = false;
    }
    taps->pressSinceFrame = false;
}

#endif // RKEYTAPS_H
