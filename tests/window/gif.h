// The GIFs the game records, read as a strict reader would and as a player
// would see them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "picture.h"

// How a GIF's colours are read: as the nearest of the game's (for pictures
// whose colours were quantised), or as the file holds them.
enum class GifColours { nearestGameColour, asStored };

struct Gif {
    int width = 0;
    int height = 0;
    // Each picture as shown: drawn over the ones before it (the recorder
    // leaves unchanged pixels transparent), its colours read as asked.
    std::vector<Picture> pictures;
    std::vector<int> delays; // centiseconds, one per picture
    // Nothing follows the trailer: the file ends where the GIF does.
    bool endsAtItsTrailer = false;

    double seconds() const;
};

// The GIF in the file, read by giflib to its trailer; nothing when it cannot
// be (not a GIF, cut short, no trailer).
std::optional<Gif> readGif(const std::string &path,
                           GifColours colours = GifColours::nearestGameColour);
