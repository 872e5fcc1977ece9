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

std::vector<GifImage> PlanGifImages(const std::vector<ShownFrame>& frames) {
    std::vector<GifImage> planned;
    int64_t endMs = 0;
    int64_t endCs = 0;
    int64_t carried = 0;  // a short first frame's time, handed to the next
    std::vector<int64_t> delays;
    for (const ShownFrame& shown : frames) {
        endMs += std::max<int64_t>(shown.durationMs, 0);
        const int64_t cs = Centiseconds(endMs) - endCs + carried;
        endCs = Centiseconds(endMs);
        carried = 0;
        if (!planned.empty() && planned.back().frame == shown.frame) {
            delays.back() += cs;
        } else if (cs < kGifMinDelayCs) {
            if (planned.empty())
                carried = cs;
            else
                delays.back() += cs;
        } else {
            planned.push_back({shown.frame, 0});
            delays.push_back(cs);
        }
    }
    // Everything together was too short: one image for all of it.
    if (planned.empty() && !frames.empty()) {
        planned.push_back({frames.back().frame, 0});
        delays.push_back(carried);
    }

    std::vector<GifImage> images;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        int64_t delay = delays[i];
        for (; delay > kGifMaxDelayCs; delay -= kGifDelayPieceCs)
            images.push_back({planned[i].frame, kGifDelayPieceCs});
        images.push_back({planned[i].frame, static_cast<int>(delay)});
    }
    return images;
}

bool EncodeGif(const std::vector<ShownFrame>& frames, const GifStyle& style, std::string& bytes,
               std::string& error) {
    const int scale = style.scale;
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) {
        error = "the scale must be 1, 2, 4 or 8, not " + std::to_string(scale);
        return false;
    }
    const std::vector<GifImage> images = PlanGifImages(frames);
    if (images.empty()) {
        error = "no frames to write";
        return false;
    }
    const int width = kLcdWidth * scale;
    const int height = kLcdHeight * scale;

    bytes.clear();
    GifOutput out(bytes);
    if (!out.get()) {
        error = out.reason();
        return false;
    }
    GifFileType* gif = out.get();
    // Delays need the 89a format.
    EGifSetGifVersion(gif, true);
    const GifColorType colours[2] = {{style.background.r, style.background.g, style.background.b},
                                     {style.dark.r, style.dark.g, style.dark.b}};
    ColorMapObject* palette = GifMakeMapObject(2, colours);
    out.check(palette ? EGifPutScreenDesc(gif, width, height, 1, 0, palette) : GIF_ERROR);
    GifFreeMapObject(palette);

    // Loop forever, as a picture on a page is expected to.
    const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType loop[] = {1, 0, 0};
    out.check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE)) &&
        out.check(EGifPutExtensionBlock(gif, sizeof application, application)) &&
        out.check(EGifPutExtensionBlock(gif, sizeof loop, loop)) &&
        out.check(EGifPutExtensionTrailer(gif));

    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    for (const GifImage& image : images) {
        if (!out.ok()) break;
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, image.delayCs, NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (!out.check(
                EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension)) ||
            !out.check(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr)))
            break;
        for (int y = 0; y < height && out.ok(); ++y) {
            for (int x = 0; x < width; ++x)
                row[static_cast<std::size_t>(x)] = Dark(image.frame, x / scale, y / scale) ? 1 : 0;
            out.check(EGifPutLine(gif, row.data(), width));
        }
    }
    if (!out.close()) {
        error = out.reason();
        bytes.clear();
        return false;
    }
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
