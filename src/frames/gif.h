// Animated GIFs of the LCD: two colours, one image per picture shown, each
// lasting as long as it was on the screen. After the first, an image holds
// only the rectangle of dots that changed and leaves the rest as it was,
// pixels that stay within it written transparent where that codes shorter.
// Plain C++ over giflib, for the window and for anything else that has
// frames and their times.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frames/files.h"
#include "frames/timeline.h"

struct GifColour {
    uint8_t r, g, b;
};

struct GifStyle {
    int scale = 2;  // each dot scale x scale pixels: 1, 2, 4 or 8
    GifColour dark{0, 0, 0};
    GifColour background{200, 200, 200};
};

// One image of the file and its delay in hundredths of a second.
struct GifImage {
    LcdFrame frame;
    int delayCs;
};

// Shortest delay written: viewers stretch anything shorter to a tenth of a
// second, which would slow the whole animation down.
inline constexpr int kGifMinDelayCs = 2;

// The images a GIF of these frames holds. Delays are rounded at each frame's
// end time, so they add up to the whole time, rounded to a centisecond. A
// frame shown for less than kGifMinDelayCs goes to the frame before it (the
// first to the one after), equal neighbours become one image, and a frame
// longer than the 16-bit delay allows is repeated.
std::vector<GifImage> PlanGifImages(const std::vector<ShownFrame>& frames);

// The same plan made as the frames come: an image is handed on once a later
// frame shows it can grow no more, the last one at Finish.
class GifPlanner {
public:
    explicit GifPlanner(std::function<void(const GifImage&)> image) : image_(std::move(image)) {}
    void Add(const ShownFrame& shown);
    void Finish();

private:
    void Hand(const LcdFrame& frame, int64_t delayCs);

    std::function<void(const GifImage&)> image_;
    int64_t endMs_ = 0;
    int64_t endCs_ = 0;
    int64_t carried_ = 0;  // a short first frame's time, handed to the next
    bool seen_ = false;
    bool planned_ = false;
    LcdFrame frame_{};  // the image planned last; before one, the last frame seen
    int64_t delayCs_ = 0;
};

// A GIF made as the frames come, its bytes taken out as they are made:
// memory stays flat however long the recording.
class GifWriter {
public:
    GifWriter();
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Begins the file; false with the reason when the scale is not one of
    // 1, 2, 4, 8.
    bool Start(const GifStyle& style, std::string& error);
    void Add(const ShownFrame& shown);
    // Ends the file; false with the reason when there was no frame or
    // giflib failed.
    bool Finish(std::string& error);
    // The bytes made and not yet taken; the caller empties it.
    std::string& Bytes();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The GIF file's bytes, looping forever; false with the reason when there is
// no frame or the scale is not one of 1, 2, 4, 8.
bool EncodeGif(const std::vector<ShownFrame>& frames, const GifStyle& style, std::string& bytes,
               std::string& error);

// Writes the GIF whole or not at all, as the runner writes its files; false
// with a message naming the path.
bool WriteGif(const std::string& path, const std::vector<ShownFrame>& frames, const GifStyle& style,
              std::string& error);

// A GIF file recorded while frames are shown, for runs of any length: each
// frame goes into the file once its time on the screen is known, and the
// file appears whole at Finish, or not at all when the recorder is dropped
// first. A time earlier than one presented before (a run that loads an
// older snapshot) counts as that one.
class GifRecorder {
public:
    GifRecorder(std::string path, const GifStyle& style);
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    void Present(const uint8_t* frame, int64_t nowMs);
    // No frame was presented.
    bool Empty() const { return timeline_.Empty(); }
    // The last frame lasts until endMs; false with a message naming the path
    // when the file could not be made, at whatever point that was found.
    bool Finish(int64_t endMs, std::string& error);

private:
    bool Drain();

    std::string path_;
    GifStyle style_;
    FrameTimeline timeline_;
    GifWriter gif_;
    WholeFileWriter file_;
    bool opened_ = false;
    int64_t latestMs_ = 0;
    std::string error_;  // the first failure; nothing more is written after it
};
