// The GIFs the game records, read as a strict reader would and as a player
// would see them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "picture.h"

struct Gif {
    int width = 0;
    int height = 0;
    // Each picture as shown: drawn over the ones before it (the recorder
    // leaves unchanged pixels transparent), each pixel the nearest of the
    // game's colours (the recorder dithers them).
    std::vector<Picture> pictures;
    std::vector<int> delays; // centiseconds, one per picture
    // Nothing follows the trailer: the file ends where the GIF does.
    bool endsAtItsTrailer = false;

    double seconds() const;
};

// The GIF in the file, read by giflib to its trailer; nothing when it cannot
// be (not a GIF, cut short, no trailer).
std::optional<Gif> readGif(const std::string &path);
