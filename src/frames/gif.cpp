#include "frames/gif.h"

#include <gif_lib.h>

#include <algorithm>

#include "frames/files.h"
#include "lcd/lcd.h"

namespace {

constexpr int kGifMaxDelayCs = 65535;
// A long still frame is cut into pieces of this size, leaving a remainder
// well above the shortest delay.
constexpr int kGifDelayPieceCs = 60000;
// A recording writes its bytes in blocks of about this size.
constexpr std::size_t kFlushBytes = 64 * 1024;

int64_t Centiseconds(int64_t ms) { return (ms + 5) / 10; }

int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
}

bool Dark(const LcdFrame& frame, int x, int y) {
    return (frame[static_cast<std::size_t>((y / 8) * kLcdWidth + x)] & bitMask[y % 8]) != 0;
}

// giflib's calls all answer GIF_ERROR or GIF_OK; the first failure is kept.
class GifOutput {
public:
    explicit GifOutput(std::string& bytes) { gif_ = EGifOpen(&bytes, AppendBytes, &error_); }
    ~GifOutput() {
        if (gif_) EGifCloseFile(gif_, &error_);
    }
    GifFileType* get() const { return gif_; }
    bool check(int result) {
        if (result == GIF_ERROR && ok_) {
            ok_ = false;
            error_ = gif_ ? gif_->Error : error_;
        }
        return ok_;
    }
    bool ok() const { return ok_ && gif_; }
    // Ends the file; false when anything failed on the way.
    bool close() {
        if (!gif_) return false;
        int closeError = 0;
        const bool closed = EGifCloseFile(gif_, &closeError) == GIF_OK;
        gif_ = nullptr;
        if (!closed && ok_) {
            ok_ = false;
            error_ = closeError;
        }
        return ok_;
    }
    std::string reason() const {
        const char* text = GifErrorString(error_);
        return text ? text : "giflib error " + std::to_string(error_);
    }

private:
    GifFileType* gif_ = nullptr;
    int error_ = 0;
    bool ok_ = true;
};

}  // namespace

void GifPlanner::Add(const ShownFrame& shown) {
    endMs_ += std::max<int64_t>(shown.durationMs, 0);
    const int64_t cs = Centiseconds(endMs_) - endCs_ + carried_;
    endCs_ = Centiseconds(endMs_);
    carried_ = 0;
    seen_ = true;
    if (planned_ && frame_ == shown.frame) {
        delayCs_ += cs;
    } else if (cs < kGifMinDelayCs) {
        if (planned_) {
            delayCs_ += cs;
        } else {
            carried_ = cs;
            frame_ = shown.frame;
        }
    } else {
        if (planned_) Hand(frame_, delayCs_);
        frame_ = shown.frame;
        delayCs_ = cs;
        planned_ = true;
    }
}

void GifPlanner::Finish() {
    // Everything together was too short: one image for all of it.
    if (!planned_ && seen_) {
        delayCs_ = carried_;
        planned_ = true;
    }
    if (planned_) Hand(frame_, delayCs_);
    planned_ = false;
}

void GifPlanner::Hand(const LcdFrame& frame, int64_t delayCs) {
    for (; delayCs > kGifMaxDelayCs; delayCs -= kGifDelayPieceCs) image_({frame, kGifDelayPieceCs});
    image_({frame, static_cast<int>(delayCs)});
}

std::vector<GifImage> PlanGifImages(const std::vector<ShownFrame>& frames) {
    std::vector<GifImage> images;
    GifPlanner planner([&images](const GifImage& image) { images.push_back(image); });
    for (const ShownFrame& shown : frames) planner.Add(shown);
    planner.Finish();
    return images;
}

struct GifWriter::Impl {
    std::string bytes;
    GifOutput out{bytes};
    GifPlanner planner{[this](const GifImage& image) { Put(image); }};
    int scale = 2;
    int images = 0;
    std::vector<GifPixelType> row;

    void Put(const GifImage& image) {
        ++images;
        if (!out.ok()) return;
        GifFileType* gif = out.get();
        const int width = kLcdWidth * scale;
        const int height = kLcdHeight * scale;
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, image.delayCs, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (!out.check(
                EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension)) ||
            !out.check(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr)))
            return;
        for (int y = 0; y < height && out.ok(); ++y) {
            // A row of dots is `scale` rows of pixels alike: made once.
            if (y % scale == 0)
                for (int x = 0; x < kLcdWidth; ++x)
                    std::fill_n(row.begin() + x * scale, scale, Dark(image.frame, x, y / scale));
            out.check(EGifPutLine(gif, row.data(), width));
        }
    }
};

GifWriter::GifWriter() : impl_(std::make_unique<Impl>()) {}
GifWriter::~GifWriter() = default;

std::string& GifWriter::Bytes() { return impl_->bytes; }

bool GifWriter::Start(const GifStyle& style, std::string& error) {
    Impl& w = *impl_;
    const int scale = style.scale;
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) {
        error = "the scale must be 1, 2, 4 or 8, not " + std::to_string(scale);
        return false;
    }
    if (!w.out.get()) {
        error = w.out.reason();
        return false;
    }
    w.scale = scale;
    const int width = kLcdWidth * scale;
    const int height = kLcdHeight * scale;
    w.row.assign(static_cast<std::size_t>(width), 0);
    GifFileType* gif = w.out.get();
    // Delays need the 89a format.
    EGifSetGifVersion(gif, true);
    const GifColorType colours[2] = {{style.background.r, style.background.g, style.background.b},
                                     {style.dark.r, style.dark.g, style.dark.b}};
    ColorMapObject* palette = GifMakeMapObject(2, colours);
    w.out.check(palette ? EGifPutScreenDesc(gif, width, height, 1, 0, palette) : GIF_ERROR);
    GifFreeMapObject(palette);

    // Loop forever, as a picture on a page is expected to.
    const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType loop[] = {1, 0, 0};
    w.out.check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE)) &&
        w.out.check(EGifPutExtensionBlock(gif, sizeof application, application)) &&
        w.out.check(EGifPutExtensionBlock(gif, sizeof loop, loop)) &&
        w.out.check(EGifPutExtensionTrailer(gif));
    return true;
}

void GifWriter::Add(const ShownFrame& shown) { impl_->planner.Add(shown); }

bool GifWriter::Finish(std::string& error) {
    Impl& w = *impl_;
    w.planner.Finish();
    const bool closed = w.out.close();
    if (w.images == 0) {
        error = "no frames to write";
        return false;
    }
    if (!closed) {
        error = w.out.reason();
        return false;
    }
    return true;
}

bool EncodeGif(const std::vector<ShownFrame>& frames, const GifStyle& style, std::string& bytes,
               std::string& error) {
    GifWriter writer;
    if (!writer.Start(style, error)) return false;
    for (const ShownFrame& shown : frames) writer.Add(shown);
    if (!writer.Finish(error)) {
        if (!frames.empty()) bytes.clear();
        return false;
    }
    bytes = std::move(writer.Bytes());
    return true;
}

bool WriteGif(const std::string& path, const std::vector<ShownFrame>& frames, const GifStyle& style,
              std::string& error) {
    std::string bytes;
    if (!EncodeGif(frames, style, bytes, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return WriteWholeFile(path, bytes, false, error);
}

GifRecorder::GifRecorder(std::string path, const GifStyle& style)
    : path_(std::move(path)), style_(style) {}

GifRecorder::~GifRecorder() = default;

// Moves what the GIF has made into the file; false once anything failed.
bool GifRecorder::Drain() {
    if (!error_.empty()) return false;
    std::string& bytes = gif_.Bytes();
    if (!file_.Append(bytes, error_)) return false;
    bytes.clear();
    return true;
}

void GifRecorder::Present(const uint8_t* frame, int64_t nowMs) {
    if (!error_.empty()) return;
    // The timeline may settle frames only while its times never go back.
    latestMs_ = opened_ ? std::max(latestMs_, nowMs) : nowMs;
    timeline_.Present(frame, latestMs_);
    if (!opened_) {
        // The file is made with the first frame, so a run that shows none
        // leaves nothing behind.
        opened_ = true;
        std::string why;
        if (!gif_.Start(style_, why)) {
            error_ = "cannot write " + path_ + ": " + why;
            return;
        }
        if (!file_.Open(path_, false, error_)) return;
    }
    timeline_.Settle([this](const ShownFrame& shown) { gif_.Add(shown); });
    // Whole blocks of bytes, not a write a frame.
    if (gif_.Bytes().size() >= kFlushBytes) Drain();
}

bool GifRecorder::Finish(int64_t endMs, std::string& error) {
    if (error_.empty() && !opened_) error_ = "cannot write " + path_ + ": no frames to write";
    if (error_.empty()) {
        for (const ShownFrame& shown : timeline_.Shown(endMs)) gif_.Add(shown);
        std::string why;
        if (!gif_.Finish(why)) error_ = "cannot write " + path_ + ": " + why;
    }
    if (Drain() && file_.Commit(error_)) return true;
    error = error_;
    return false;
}
