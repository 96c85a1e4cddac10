// The capture worker of Quindle's raylib on its own, without a window: jobs
// taken and handed over on this thread are done on the worker's, in order;
// no more than CAPTURE_JOBS are on their way at once; a recording's delays add
// up to the time it was taken over, and its file is a whole GIF after every
// picture. The test command runs it under ThreadSanitizer too.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <gtest/gtest.h>

#include "gif.h"
#include "picture.h"
#include "raylib.h"

extern "C" {
#include "rcapture.h"
}

namespace {

constexpr int width = 64;
constexpr int height = 36;

std::mutex logLock;
std::vector<std::string> logLines;

void keepLog(int level, const char *text, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof line, text, args);
    const std::lock_guard<std::mutex> hold(logLock);
    logLines.push_back(std::string(level == LOG_WARNING ? "WARNING: " : "INFO: ") + line);
}

std::vector<std::string> logged(const std::string &text)
{
    const std::lock_guard<std::mutex> hold(logLock);
    std::vector<std::string> found;
    for (const std::string &line : logLines)
        if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
}

// A frame as OpenGL reads it (bottom row first): the background with a blue
// mark in the top row at column `mark`.
void drawFrame(CaptureJob *job, int mark)
{
    job->width = width;
    job->height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool blue = y == height - 1 && x == mark;
            unsigned char *pixel = job->pixels + (y * width + x) * 4;
            pixel[0] = blue ? 0x00 : 0xF5;
            pixel[1] = blue ? 0x79 : 0xF5;
            pixel[2] = blue ? 0xF1 : 0xF5;
            pixel[3] = 255;
        }
}

// The column of the blue mark in the top row of a picture, -1 if none.
int markOf(const Picture &picture)
{
    for (int x = 0; x < picture.width; ++x)
        if (picture.at(x, 0) == squareBlue) return x;
    return -1;
}

class CaptureWorker : public testing::Test {
  protected:
    void SetUp() override
    {
        SetTraceLogCallback(keepLog);
        logLines.clear();
        InitCaptureWorker(dir_.c_str());
    }
    void TearDown() override
    {
        CloseCaptureWorker();
        SetTraceLogCallback(nullptr);
        std::filesystem::remove_all(dir_);
    }

    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    void startRecording(int w = width, int h = height)
    {
        CaptureJob *job = ClaimCaptureJob(CAPTURE_GIF_START, 0);
        job->width = w;
        job->height = h;
        SubmitCaptureJob(job);
    }

    void picture(double time, int mark)
    {
        CaptureJob *job = ClaimCaptureJob(CAPTURE_GIF_PICTURE, width * height * 4);
        ASSERT_NE(job, nullptr);
        drawFrame(job, mark);
        job->time = time;
        SubmitCaptureJob(job);
    }

    void finishRecording(double time)
    {
        CaptureJob *job = ClaimCaptureJob(CAPTURE_GIF_FINISH, 0);
        job->time = time;
        SubmitCaptureJob(job);
    }

  private:
    std::string dir_ = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quindle-worker-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
};

} // namespace

TEST_F(CaptureWorker, HoldsAtMostCaptureJobsSaysOnceWhatIsLeftOutAndSavesTheRestInOrder)
{
    std::vector<CaptureJob *> taken;
    for (int i = 0; i < CAPTURE_JOBS; ++i) {
        taken.push_back(ClaimCaptureJob(CAPTURE_SCREENSHOT, width * height * 4));
        ASSERT_NE(taken.back(), nullptr) << i;
    }
    EXPECT_EQ(ClaimCaptureJob(CAPTURE_SCREENSHOT, width * height * 4), nullptr);
    // A recording still starts and ends at once: it needs no pixels
    CaptureJob *start = ClaimCaptureJob(CAPTURE_GIF_START, 0);
    ASSERT_NE(start, nullptr);
    ReturnCaptureJob(start);
    EXPECT_EQ(ClaimCaptureJob(CAPTURE_GIF_PICTURE, width * height * 4), nullptr);
    EXPECT_EQ(ClaimCaptureJob(CAPTURE_GIF_PICTURE, width * height * 4), nullptr);
    EXPECT_EQ(logged("WARNING: SYSTEM: Screenshot not taken").size(), 1u);
    EXPECT_EQ(logged("WARNING: SYSTEM: Animated GIF recording falls behind").size(), 1u);
    EXPECT_EQ(logged("WARNING: ").size(), 2u);

    for (int i = 0; i < CAPTURE_JOBS; ++i) {
        drawFrame(taken[static_cast<size_t>(i)], i * 3);
        SubmitCaptureJob(taken[static_cast<size_t>(i)]);
    }
    WaitForCaptures();
    for (int i = 0; i < CAPTURE_JOBS; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "screenshot%03d.png", i);
        const std::optional<Picture> png = readPng(path(name));
        ASSERT_TRUE(png.has_value()) << name;
        EXPECT_EQ(png->width, width);
        EXPECT_EQ(markOf(*png), i * 3) << name << " is not the frame handed over as " << i;
    }
    EXPECT_EQ(logged("Screenshot taken successfully").size(), static_cast<size_t>(CAPTURE_JOBS));
}

namespace {

struct Timing {
    const char *name;
    std::vector<double> pictures; // when each was taken, in seconds
    double end;
    std::vector<int> delays; // centiseconds
};

void PrintTo(const Timing &timing, std::ostream *os)
{
    *os << timing.name;
}

class RecordingDelays : public CaptureWorker, public testing::WithParamInterface<Timing> {};

} // namespace

TEST_P(RecordingDelays, AreHowLongEachPictureWasShownAndAddUpToTheTimeRecorded)
{
    startRecording();
    for (size_t i = 0; i < GetParam().pictures.size(); ++i)
        picture(100 + GetParam().pictures[i], static_cast<int>(i));
    finishRecording(100 + GetParam().end);
    WaitForCaptures();

    const std::optional<Gif> gif = readGif(path("screenrec000.gif"));
    ASSERT_TRUE(gif.has_value());
    EXPECT_TRUE(gif->endsAtItsTrailer);
    EXPECT_EQ(gif->delays, GetParam().delays);
    EXPECT_NEAR(gif->seconds(), GetParam().end - GetParam().pictures.front(), 0.015);
    for (size_t i = 0; i < gif->pictures.size(); ++i)
        EXPECT_EQ(markOf(gif->pictures[i]), static_cast<int>(i));
    EXPECT_EQ(logged(": screenrec000.gif").size(), 1u);
    EXPECT_EQ(logged("INFO: SYSTEM: Finish animated GIF recording").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Timings, RecordingDelays,
    testing::Values(
        // Every fifth frame at 60 frames a second: 8.33 cs, the remainder carried
        Timing{"twelve_a_second",
               {0, 1 / 12.0, 2 / 12.0, 3 / 12.0, 4 / 12.0, 5 / 12.0, 6 / 12.0},
               7 / 12.0,
               {8, 9, 8, 8, 9, 8, 8}},
        // The game stood still for 3 s: the picture before stays that long
        Timing{"a_stall", {0, 0.1, 3.1, 3.2}, 3.3, {10, 300, 10, 10}},
        // Viewers show delays under 2 cs as 10 cs: 2 at least, taken from the next
        Timing{"too_close_together", {0, 0.004, 0.1}, 0.2, {2, 8, 10}}),
    [](const testing::TestParamInfo<Timing> &p) { return std::string(p.param.name); });

TEST_F(CaptureWorker, ARecordingsFileIsAWholeGifAfterEveryPictureWritten)
{
    startRecording();
    // A picture is written once the next one says how long it was shown, and
    // the file is made with the first one written.
    for (int i = 0; i < 6; ++i) {
        picture(i / 12.0, i);
        WaitForCaptures();
        const int written = i - 1;
        if (written < 1) {
            EXPECT_FALSE(std::filesystem::exists(path("screenrec000.gif"))) << i;
            continue;
        }
        const std::optional<Gif> gif = readGif(path("screenrec000.gif"));
        ASSERT_TRUE(gif.has_value()) << i;
        EXPECT_TRUE(gif->endsAtItsTrailer) << i;
        EXPECT_EQ(gif->pictures.size(), static_cast<size_t>(written));
    }
    finishRecording(0.5);
    WaitForCaptures();
    const std::optional<Gif> gif = readGif(path("screenrec000.gif"));
    ASSERT_TRUE(gif.has_value());
    EXPECT_EQ(gif->pictures.size(), 6u);
}

TEST_F(CaptureWorker, ARecordingThatCannotBeWrittenStopsWithAWarningAndTheNextStartsAfresh)
{
    const std::string later = path("later"); // a folder that is not there yet
    CloseCaptureWorker();
    InitCaptureWorker(later.c_str());

    startRecording();
    for (int i = 0; i < 3; ++i)
        picture(i / 12.0, i);
    WaitForCaptures();
    EXPECT_TRUE(CaptureRecordingStopped());
    const std::vector<std::string> warnings = logged("WARNING: ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("later/screenrec000.gif] Animated GIF recording could not be saved: "
                               "No such file or directory"),
              std::string::npos)
        << warnings[0];

    std::filesystem::create_directory(later);
    startRecording();
    EXPECT_FALSE(CaptureRecordingStopped());
    for (int i = 0; i < 3; ++i)
        picture(1 + i / 12.0, i);
    finishRecording(1.25);
    WaitForCaptures();
    EXPECT_FALSE(CaptureRecordingStopped());
    const std::optional<Gif> gif = readGif(later + "/screenrec000.gif");
    ASSERT_TRUE(gif.has_value());
    EXPECT_EQ(gif->pictures.size(), 3u);
}

// As on a full disk: writes that fail part of the way
TEST_F(CaptureWorker, ARecordingWhoseFileCannotGrowKeepsItsPicturesWhole)
{
    startRecording();
    for (int i = 0; i < 4; ++i)
        picture(i / 12.0, i);
    WaitForCaptures();
    const std::string file = path("screenrec000.gif");
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(file));

    const auto noSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit limit{size + 10, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    picture(4 / 12.0, 4);
    WaitForCaptures();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, noSignal);

    EXPECT_TRUE(CaptureRecordingStopped());
    const std::vector<std::string> warnings = logged("WARNING: ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Animated GIF recording stopped early: File too large"),
              std::string::npos)
        << warnings[0];
    EXPECT_EQ(std::filesystem::file_size(file), size) << "cut back to the pictures it held";
    const std::optional<Gif> gif = readGif(file);
    ASSERT_TRUE(gif.has_value());
    EXPECT_TRUE(gif->endsAtItsTrailer);
    EXPECT_EQ(gif->pictures.size(), 2u);
}

namespace {

// A picture of `colours` colours (a few of the game's, then made-up ones),
// scattered so that no two neighbours repeat in a pattern.
Picture scattered(int w, int h, int colours)
{
    Picture picture{w, h, std::vector<Rgb>(static_cast<size_t>(w * h))};
    const Rgb game[] = {background, squareBlue, blockPink, textBlack};
    unsigned state = 12345;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        // Every colour at least once, the rest at random
        state = state * 1103515245u + 12345u;
        const int c = i < static_cast<size_t>(colours) ? static_cast<int>(i)
                                                       : static_cast<int>((state >> 16) % colours);
        picture.pixels[i] = c < 4 ? game[c] : Rgb(static_cast<unsigned>(c)) << 8 | 0x33;
    }
    return picture;
}

// The game's scene: the block, the square with its corner at (x, y), a
// line of text.
Picture scene(int w, int h, int x, int y)
{
    Picture picture{w, h, std::vector<Rgb>(static_cast<size_t>(w * h), background)};
    const auto paint = [&](int left, int top, int across, int down, Rgb colour) {
        for (int row = std::max(top, 0); row < std::min(top + down, h); ++row)
            for (int col = std::max(left, 0); col < std::min(left + across, w); ++col)
                picture.pixels[static_cast<size_t>(row * w + col)] = colour;
    };
    paint(w / 2, h / 2, w / 8, h / 4, blockPink);
    paint(x, y, 20, 20, squareBlue);
    for (int col = 2; col < w / 3; col += 3)
        paint(col, 2, 2, 5, textBlack);
    return picture;
}

// Many colours at once: more than a palette holds
Picture gradient(int w, int h)
{
    Picture picture{w, h, std::vector<Rgb>(static_cast<size_t>(w * h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.pixels[static_cast<size_t>(y * w + x)] =
                Rgb(x * 255 / w) << 16 | Rgb(y * 255 / h) << 8 | 0x80;
    return picture;
}

// The picture as a job holds it: bottom row first as OpenGL reads it, or
// top first as a browser's video frame gives it; alpha as blending left it.
void fill(CaptureJob *job, const Picture &picture, bool topFirst)
{
    job->width = picture.width;
    job->height = picture.height;
    job->topFirst = topFirst;
    for (int y = 0; y < picture.height; ++y) {
        const int row = topFirst ? y : picture.height - 1 - y;
        for (int x = 0; x < picture.width; ++x) {
            const Rgb colour = picture.at(x, y);
            unsigned char *pixel = job->pixels + (row * picture.width + x) * 4;
            pixel[0] = static_cast<unsigned char>(colour >> 16);
            pixel[1] = static_cast<unsigned char>(colour >> 8);
            pixel[2] = static_cast<unsigned char>(colour);
            pixel[3] = static_cast<unsigned char>(x % 2 ? 255 : 200);
        }
    }
}

// The largest difference in any channel between two pictures' pixels
int largestDifference(const Picture &a, const Picture &b)
{
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            largest = std::max(largest, std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xFF) -
                                                 static_cast<int>((b.pixels[i] >> shift) & 0xFF)));
    return largest;
}

struct Screenshot {
    int colours;
    bool topFirst;
};

void PrintTo(const Screenshot &shot, std::ostream *os)
{
    *os << shot.colours << " colours, " << (shot.topFirst ? "top" : "bottom") << " row first";
}

class Screenshots : public CaptureWorker, public testing::WithParamInterface<Screenshot> {};

} // namespace

// Packed 1, 2, 4 or 8 bits a pixel by their number of colours, or whole
// beyond 256, on either side of each step; a width that leaves part of each
// row's last byte
TEST_P(Screenshots, SaveEveryPixelAsItWasDrawn)
{
    const Picture drawn = scattered(97, 33, GetParam().colours);
    CaptureJob *job = ClaimCaptureJob(CAPTURE_SCREENSHOT, drawn.pixels.size() * 4);
    ASSERT_NE(job, nullptr);
    fill(job, drawn, GetParam().topFirst);
    SubmitCaptureJob(job);
    WaitForCaptures();

    const std::optional<Picture> png = readPng(path("screenshot000.png"));
    ASSERT_TRUE(png.has_value());
    ASSERT_EQ(png->width, drawn.width);
    ASSERT_EQ(png->height, drawn.height);
    EXPECT_TRUE(png->pixels == drawn.pixels)
        << "differs by up to " << largestDifference(*png, drawn);
}

INSTANTIATE_TEST_SUITE_P(Colours, Screenshots,
                         testing::Values(Screenshot{1, false}, Screenshot{2, true},
                                         Screenshot{3, false}, Screenshot{4, true},
                                         Screenshot{5, false}, Screenshot{16, true},
                                         Screenshot{17, false}, Screenshot{256, true},
                                         Screenshot{257, false}, Screenshot{257, true}));

namespace {

class RecordedPictures : public CaptureWorker, public testing::WithParamInterface<bool> {};

} // namespace

// Each picture of few colours is in the GIF exactly as drawn, however the
// pictures before it were encoded: a first picture of 255 colours (8-bit
// codes, the code table filled and cleared many times over), the game's
// scene, the square moved, nothing moved, a picture of too many colours
// (quantised), the scene again after it, the same picture of too many colours
// again (nothing of it may be taken as shown already) and the scene.
TEST_P(RecordedPictures, AreShownWithTheirExactColoursAroundOnesOfTooManyColours)
{
    constexpr int w = 200, h = 120;
    const std::vector<Picture> pictures = {
        scattered(w, h, 255), scene(w, h, 10, 40), scene(w, h, 13, 40), scene(w, h, 13, 40),
        gradient(w, h),       scene(w, h, 16, 43), gradient(w, h),      scene(w, h, 199, 119)};
    startRecording(w, h);
    for (size_t i = 0; i < pictures.size(); ++i) {
        CaptureJob *job = ClaimCaptureJob(CAPTURE_GIF_PICTURE, w * h * 4);
        ASSERT_NE(job, nullptr);
        fill(job, pictures[i], GetParam());
        job->time = static_cast<double>(i) / 12;
        SubmitCaptureJob(job);
        WaitForCaptures();
    }
    finishRecording(static_cast<double>(pictures.size()) / 12);
    WaitForCaptures();

    const std::optional<Gif> gif = readGif(path("screenrec000.gif"), GifColours::asStored);
    ASSERT_TRUE(gif.has_value());
    EXPECT_TRUE(gif->endsAtItsTrailer);
    ASSERT_EQ(gif->pictures.size(), pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        const int difference = largestDifference(gif->pictures[i], pictures[i]);
        // Quantised to under 256 colours; anything of the scene's would be far off
        if (i == 4 || i == 6)
            EXPECT_LE(difference, 48) << "picture " << i << " is not the one drawn";
        else
            EXPECT_EQ(difference, 0) << "picture " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(RowOrders, RecordedPictures, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &p) {
                             return std::string(p.param ? "top_row_first" : "bottom_row_first");
                         });
