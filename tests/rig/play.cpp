#include "play.h"

#include <cstring>

namespace {

bool isBlue(Color c)
{
    return c.r == 0 && c.g == 121 && c.b == 241 && c.a == 255;
}

} // namespace

FrameView viewOf(const rig::Frame &frame)
{
    FrameView view;
    bool squareSeen = false;
    for (const rig::Call &call : frame.calls) {
        if (!squareSeen && std::strcmp(call.fn, "DrawRectangle") == 0 && isBlue(call.color)) {
            view.squareX = call.args[0];
            view.squareY = call.args[1];
            squareSeen = true;
        }
        if (std::strcmp(call.fn, "DrawText") == 0 && call.args[0] == 710) {
            if (call.args[1] == 50) view.score = call.text;
            if (call.args[1] == 150) view.x = call.text;
            if (call.args[1] == 250) view.y = call.text;
        }
    }
    return view;
}

std::vector<FrameView> play(long frames, const rig::Script &script,
                            const std::function<void()> &beforeStart)
{
    std::vector<FrameView> views;
    rig::Options options;
    options.script = [&script, frames](long frame) {
        rig::Input input = script(frame);
        input.close = frame >= frames;
        return input;
    };
    options.keepTrace = false;
    options.beforeStart = beforeStart;
    options.onFrame = [&views](const rig::Frame &frame) {
        FrameView view = viewOf(frame);
        view.endX = movX;
        view.endY = movY;
        view.endScore = score;
        view.endHit = hit;
        views.push_back(view);
    };
    rig::runGame(options);
    return views;
}

std::vector<FrameView> playHolding(unsigned keys, long frames,
                                   const std::function<void()> &beforeStart)
{
    return play(frames, rig::hold(keys, frames), beforeStart);
}
