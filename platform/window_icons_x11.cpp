// Linux: the game's window carries the game's icon (icon.h) in every size it is
// made in, the pictures the desktop entry's icon theme holds, for task bars,
// docks and window switchers. raylib puts them on the window as it opens.
#include <cstdint>
#include <iterator>
#include <vector>

#include "icon.h"
#include "raylib.h"
#include "rwindowopen.h"

namespace {

void giveIcons()
{
    constexpr int count = static_cast<int>(std::size(icon::sizes));
    std::vector<std::uint8_t> pixels[count];
    Image images[count];
    for (int i = 0; i < count; ++i) {
        pixels[i] = icon::rgba(icon::sizes[i]);
        images[i] = {pixels[i].data(), icon::sizes[i], icon::sizes[i], 1,
                     PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    }
    SetWindowIcons(images, count); // copied: the pixels need not outlive the call
}

// Named before main() runs, so before the game opens its window.
const bool iconsNamed = (WhenWindowOpens(giveIcons), true);

} // namespace
