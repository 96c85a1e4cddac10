// A soak: the real game played for a long time on the test X server with
// seeded random holds of W, A, S and D. Every 10 s it reads the display and the
// game's resident memory, and it fails on a display that is unreadable or
// inconsistent (the shown corner not the drawn square's, off the 3-pixel grid
// of the start position, or outside the field), on resident memory growing
// more than 1 MiB after the warm-up, or on an exit status other than 0 at
// Escape.
//
// Usage: soak [--seconds N] [--warmup N] [--seed N]
//   --seconds: how long to play (default 1800, half an hour)
//   --warmup:  memory is compared with the first reading after this many
//              seconds (default 60, or half the run if that is shorter)
//   --seed:    the random holds (default: from the clock; printed to replay)
#include <X11/keysym.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game.h"

namespace {

constexpr double readingEvery = 10;
constexpr long allowedGrowthKiB = 1024;

long residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// What is wrong with what the window shows; empty if nothing.
std::string checkDisplay(const Picture &picture, Shown &shown)
{
    const std::optional<Shown> read = readDisplay(picture);
    if (!read) return "the score display is unreadable";
    shown = *read;
    const std::string where = "(" + std::to_string(shown.x) + "," + std::to_string(shown.y) + ")";
    if (shown.x < 1 || shown.x > 1279 || shown.y < 1 || shown.y > 719)
        return "the shown corner " + where + " is outside the field";
    if ((shown.x - 650) % 3 != 0 || (shown.y - 300) % 3 != 0)
        return "the shown corner " + where + " is off the 3-pixel grid of the start position";
    if (shown.score < 0) return "the shown score is negative";
    const std::string mismatch = squareMismatch(picture, shown.x, shown.y);
    if (!mismatch.empty()) return "the drawn square is not the shown " + where + ": " + mismatch;
    return "";
}

struct Arguments {
    double seconds = 1800;
    double warmup = 60;
    unsigned long seed = 0;
};

bool parse(int argc, char **argv, Arguments &args)
{
    bool warmupGiven = false;
    args.seed = static_cast<unsigned long>(
        std::chrono::system_clock::now().time_since_epoch().count() & 0xFFFFFFFF);
    for (int i = 1; i + 1 < argc; i += 2) {
        char *end = nullptr;
        const double value = std::strtod(argv[i + 1], &end);
        if (*end != '\0' || value < 0) return false;
        if (std::strcmp(argv[i], "--seconds") == 0)
            args.seconds = value;
        else if (std::strcmp(argv[i], "--warmup") == 0)
            args.warmup = value, warmupGiven = true;
        else if (std::strcmp(argv[i], "--seed") == 0)
            args.seed = static_cast<unsigned long>(value);
        else
            return false;
    }
    if (argc % 2 == 0 || args.seconds < 2 * readingEvery) return false;
    if (!warmupGiven && args.warmup > args.seconds / 2) args.warmup = args.seconds / 2;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Arguments args;
    if (!parse(argc, argv, args)) {
        std::fprintf(stderr, "usage: soak [--seconds N (20 or more)] [--warmup N] [--seed N]\n");
        return 2;
    }
    std::printf(
        "soak: %.0f s of random W, A, S and D holds, seed %lu, memory compared after %.0f s\n",
        args.seconds, args.seed, args.warmup);
    std::fflush(stdout);

    TempDir dir;
    Game game(dir.path());
    std::mt19937 random(static_cast<std::mt19937::result_type>(args.seed));
    std::uniform_real_distribution<double> holdFor(0.05, 1.0);
    std::bernoulli_distribution held(0.35);
    const unsigned long keys[] = {XK_w, XK_a, XK_s, XK_d};

    std::vector<std::string> failures;
    long baselineKiB = -1, peakGrowthKiB = 0;
    int readings = 0;
    const double start = now();
    double nextReading = start + readingEvery;
    while (now() < start + args.seconds && failures.empty()) {
        std::vector<unsigned long> down;
        for (unsigned long key : keys)
            if (held(random)) down.push_back(key);
        game.press(down);
        sleepFor(holdFor(random));
        game.release(down);
        if (now() < nextReading) continue;

        nextReading += readingEvery;
        ++readings;
        Shown shown;
        const Picture picture = game.capture();
        const std::string problem = checkDisplay(picture, shown);
        const long rss = residentKiB(game.pid());
        const double elapsed = now() - start;
        std::printf("%6.0f s  score %6d  corner (%4d,%3d)  resident %ld KiB\n", elapsed,
                    shown.score, shown.x, shown.y, rss);
        std::fflush(stdout);
        if (!problem.empty()) {
            failures.push_back(problem);
            writePng("soak_failure.png", picture);
        }
        if (rss < 0) failures.push_back("the game's resident memory could not be read");
        if (elapsed >= args.warmup && baselineKiB < 0) baselineKiB = rss;
        if (baselineKiB >= 0 && rss - baselineKiB > peakGrowthKiB)
            peakGrowthKiB = rss - baselineKiB;
        if (peakGrowthKiB > allowedGrowthKiB)
            failures.push_back("resident memory grew by " + std::to_string(peakGrowthKiB) +
                               " KiB after the warm-up");
    }

    game.tap(XK_Escape);
    const Finished end = game.finish(10);
    if (end.timedOut)
        failures.push_back("the game did not end within 10 s of Escape");
    else if (!end.exited || end.status != 0)
        failures.push_back("the game ended with status " + std::to_string(end.status) +
                           " (signal " + std::to_string(end.signal) + ") at Escape");

    std::printf(
        "soak: %d readings over %.0f s, resident memory grew at most %ld KiB after %.0f s\n",
        readings, now() - start, peakGrowthKiB, args.warmup);
    for (const std::string &failure : failures)
        std::printf("FAIL  %s (seed %lu)\n", failure.c_str(), args.seed);
    if (failures.empty()) std::printf("PASS\n");
    return failures.empty() ? 0 : 1;
}
