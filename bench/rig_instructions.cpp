// Runs the game's frames on the headless rig, for callgrind to count the
// instructions of the game's own code. Usage: rig_instructions FRAMES
#include <cstdlib>

#include "rig.h"

int main(int argc, char **argv)
{
    const long frames = argc > 1 ? std::atol(argv[1]) : 10000;
    rig::Options options;
    options.keepTrace = false;
    // Wander: each key in turn for a second, so the square moves, scores and
    // leaves the field.
    options.script = [frames](long frame) {
        const unsigned keys[] = {rig::A, rig::S, rig::D, rig::W, rig::A | rig::S, 0};
        return rig::Input{keys[(frame / 60) % 6], frame >= frames, {}};
    };
    return rig::runGame(options).status;
}
