// rkeytaps - a key tapped between two input polls is held for one frame
//
// raylib sets a key's state as its events come in, so a press and its release that both come
// before the same poll leave no trace: a quick tap is lost. On the desktop that is a tap shorter
// than a frame; in the browser, where events come in between the browser's animation frames and
// several frames can run at one, a tap shorter than the gap between two animation frames.
//
// Here a release that comes in after a press since the last poll waits: the frame after the poll
// sees the key down, and the next poll lets it go. So a frame sees every key that was
// down at the last press before its poll, and those down now: a tap is seen, and so is a chord made
// within a frame, such as Ctrl held, F12 tapped and Ctrl let go. Releases with no press before them
// since the last poll go up at once, as before. Pure bookkeeping on the key state, kept apart so it
// can be tested without a window.

#ifndef RKEYTAPS_H
#define RKEYTAPS_H

#include <stdbool.h>

// Keys as raylib counts them (MAX_KEYBOARD_KEYS)
#define KEY_TAPS_KEYS 512

typedef struct KeyTaps {
    bool pressSincePoll;                // A key was pressed since the last poll
    bool releaseWaiting[KEY_TAPS_KEYS]; // Released after that press: up at the poll after next
    bool releaseDue[KEY_TAPS_KEYS];     // Released before the last poll: up at the next one
} KeyTaps;

// A key went down: down now
static inline void KeyTapPress(KeyTaps *taps, char *keyState, int key)
{
    if ((key < 0) || (key >= KEY_TAPS_KEYS)) return;
    keyState[key] = 1;
    taps->pressSincePoll = true;
    taps->releaseWaiting[key] = false;
    taps->releaseDue[key] = false;
}

// A key went up: up now, unless a key was pressed since the last poll
static inline void KeyTapRelease(KeyTaps *taps, char *keyState, int key)
{
    if ((key < 0) || (key >= KEY_TAPS_KEYS)) return;
    if (taps->pressSincePoll) taps->releaseWaiting[key] = true;
    else keyState[key] = 0;
}

// At the end of each input poll, after its events: the releases that waited for the frames before
// this poll go up, and those that came in since wait for the frames after it
static inline void KeyTapsPolled(KeyTaps *taps, char *keyState)
{
    for (int key = 0; key < KEY_TAPS_KEYS; key++) {
        if (taps->releaseDue[key]) keyState[key] = 0;
        taps->releaseDue[key] = taps->releaseWaiting[key];
        taps->releaseWaiting[key] = false;
    }
    taps->pressSincePoll = false;
}

#endif // RKEYTAPS_H
