#include "frames/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "frames/files.h"
#include "lcd/lcd.h"

namespace {

constexpr int kGifMaxDelayCs = 65535;
// A long still frame is cut into pieces of this size, leaving a remainder
// well above the shortest delay.
constexpr int kGifDelayPieceCs = 60000;
// A recording writes its bytes in blocks of about this size.
constexpr std::size_t kFlushBytes = 64 * 1024;

// Palette indexes. The transparent one lies past the two colours: the codes
// of a two-colour GIF have room for four indexes, and no pixel of the
// picture ever shows this one, so the palette stays two colours.
constexpr int kBackgroundIndex = 0;
constexpr int kDarkIndex = 1;
constexpr int kClearIndex = 2;

int64_t Centiseconds(int64_t ms) { return (ms + 5) / 10; }

int AppendBytes(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    return length;
}

bool Dark(const LcdFrame& frame, int x, int y) {
    return (frame[static_cast<std::size_t>((y / 8) * kLcdWidth + x)] & bitMask[y % 8]) != 0;
}

// The indexes a pixel may be written as, a bit each.
using Choices = uint8_t;
constexpr Choices Only(int index) { return static_cast<Choices>(1u << index); }
constexpr Choices kAnyIndex = 0x0f;

// GIF's LZW for pixels that may each be written as one of several indexes
// (an unchanged pixel as its colour or as transparent): each code takes the
// longest string in the table that the pixels ahead allow, so the choice
// falls where it saves codes. The minimum code size is 2, the one giflib
// writes for a palette of up to four colours.
class LzwCoder {
public:
    // The image data of these pixels: codes packed into bytes, without the
    // code size byte and the block lengths.
    void Code(const std::vector<Choices>& pixels, std::string& out) {
        pixels_ = &pixels;
        out_ = &out;
        out.clear();
        bits_ = 0;
        bitCount_ = 0;
        Reset();
        Put(kClearCode);
        Match current = Longest(0, kAnyIndex);
        std::size_t at = current.length;
        while (at < pixels.size()) {
            Match next = Longest(at, kAnyIndex);
            Put(current.code);
            if (nextCode_ < kCodeLimit) {
                child_[Child(current.code, next.first)] = static_cast<uint16_t>(nextCode_++);
                // The string just added, which starts as the current one,
                // may be the one that starts here.
                if (next.first == current.first) next = Longest(at, Only(next.first));
            } else {
                Put(kClearCode);
                Reset();
                next = Longest(at, kAnyIndex);
            }
            current = next;
            at += current.length;
        }
        Put(current.code);
        Put(kEndCode);
        if (bitCount_ > 0) out.push_back(static_cast<char>(bits_ & 0xff));
    }

private:
    static constexpr int kClearCode = 4;
    static constexpr int kEndCode = 5;
    static constexpr int kFirstCode = 6;
    // The table is cleared before its last code, as giflib's own writer does.
    static constexpr int kCodeLimit = 4095;
    static constexpr int kMaxCodeBits = 12;
    // A search over the choices stops after this many table entries, so no
    // picture can make it slow; what it found by then is used.
    static constexpr int kMaxVisits = 1024;

    struct Match {
        std::size_t length;
        int first;  // the index its first pixel is written as
        int code;
    };
    struct Visit {
        int code;
        std::size_t length;
        int first;
    };

    static std::size_t Child(int code, int index) {
        return static_cast<std::size_t>(code) * 4 + static_cast<std::size_t>(index);
    }

    void Reset() {
        std::fill(child_.begin(), child_.end(), uint16_t{0});
        nextCode_ = kFirstCode;
        codeBits_ = 3;
        codesRead_ = 0;
    }

    // The longest string in the table the pixels from `at` allow, its first
    // pixel one of `firstChoices`; between equals, one that starts
    // transparent, which tends to go on being so.
    Match Longest(std::size_t at, Choices firstChoices) {
        const std::vector<Choices>& pixels = *pixels_;
        Match best{0, -1, -1};
        stack_.clear();
        const Choices first = pixels[at] & firstChoices;
        for (int index = 3; index >= 0; --index)
            if (first & Only(index)) stack_.push_back({index, 1, index});
        int visits = 0;
        while (!stack_.empty() && visits < kMaxVisits) {
            Visit v = stack_.back();
            stack_.pop_back();
            // Where a pixel has one choice there is one way on: no search.
            for (; at + v.length < pixels.size() && visits < kMaxVisits; ++visits) {
                const Choices choices = pixels[at + v.length];
                if ((choices & (choices - 1)) == 0) {
                    const int child = child_[Child(v.code, std::countr_zero(choices))];
                    if (child == 0) break;
                    v.code = child;
                    ++v.length;
                    continue;
                }
                for (int index = 3; index >= 0; --index)
                    if (choices & Only(index))
                        if (const int child = child_[Child(v.code, index)])
                            stack_.push_back({child, v.length + 1, v.first});
                break;
            }
            if (v.length > best.length ||
                (v.length == best.length && v.first == kClearIndex && best.first != kClearIndex))
                best = {v.length, v.first, v.code};
        }
        return best;
    }

    // Writes a code in the width the reader expects, which counts the codes
    // read since the last clear.
    void Put(int code) {
        bits_ |= static_cast<uint32_t>(code) << bitCount_;
        bitCount_ += codeBits_;
        for (; bitCount_ >= 8; bitCount_ -= 8, bits_ >>= 8)
            out_->push_back(static_cast<char>(bits_ & 0xff));
        if (code == kClearCode) return;
        ++codesRead_;
        if (kFirstCode + codesRead_ > (1 << codeBits_) && codeBits_ < kMaxCodeBits) ++codeBits_;
    }

    const std::vector<Choices>* pixels_ = nullptr;
    std::string* out_ = nullptr;
    std::vector<uint16_t> child_ = std::vector<uint16_t>(4096 * 4);  // 0: no such string
    std::vector<Visit> stack_;
    int nextCode_ = kFirstCode;
    int codeBits_ = 3;
    int codesRead_ = 0;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
};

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
    LcdFrame shown{};  // what the reader's canvas holds after the last image
    LzwCoder lzw;
    std::vector<uint8_t> indexes;  // the image's pixels, kChanged marking those that change
    std::vector<Choices> choices;
    std::string data, candidate;

    static constexpr uint8_t kChanged = 0x80;

    // The dots that differ from what is shown, as a rectangle of pixels; a
    // single pixel when none does, as an image cannot be empty.
    void ChangedPixels(const LcdFrame& frame, int& left, int& top, int& width, int& height) const {
        int x0 = kLcdWidth, x1 = -1, y0 = kLcdHeight, y1 = -1;
        for (int page = 0; page < kLcdHeight / 8; ++page)
            for (int x = 0; x < kLcdWidth; ++x) {
                const std::size_t at = static_cast<std::size_t>(page * kLcdWidth + x);
                const auto changed = static_cast<uint8_t>(frame[at] ^ shown[at]);
                if (changed == 0) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, page * 8 + std::countr_zero(changed));
                y1 = std::max(y1, page * 8 + 7 - std::countl_zero(changed));
            }
        if (x1 < 0) {
            left = top = 0;
            width = height = 1;
            return;
        }
        left = x0 * scale;
        top = y0 * scale;
        width = (x1 - x0 + 1) * scale;
        height = (y1 - y0 + 1) * scale;
    }

    // Codes the image's pixels with each pixel allowed what `allow` gives
    // it; keeps the result in `data` when it is the shortest yet.
    template <typename Allow>
    bool Try(Allow allow, bool first) {
        choices.resize(indexes.size());
        for (std::size_t i = 0; i < indexes.size(); ++i) choices[i] = allow(indexes[i]);
        lzw.Code(choices, candidate);
        if (!first && candidate.size() >= data.size()) return false;
        std::swap(data, candidate);
        return true;
    }

    // Each image but the first holds only the rectangle that changed, and
    // leaves the rest of the canvas as it was. Within it, a pixel that stays
    // may be written as its colour or as transparent: of all colour, all
    // transparent and a free choice pixel by pixel, the shortest is kept.
    void Put(const GifImage& image) {
        const bool whole = images++ == 0;
        if (!out.ok()) return;
        int left = 0, top = 0, width = kLcdWidth * scale, height = kLcdHeight * scale;
        if (!whole) ChangedPixels(image.frame, left, top, width, height);
        indexes.clear();
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) {
                const bool dark = Dark(image.frame, x / scale, y / scale);
                const bool changed = whole || dark != Dark(shown, x / scale, y / scale);
                indexes.push_back(static_cast<uint8_t>((dark ? kDarkIndex : kBackgroundIndex) |
                                                       (changed ? kChanged : 0)));
            }
        const auto colour = [](uint8_t pixel) { return Only(pixel & ~kChanged); };
        const auto clearWhereSame = [](uint8_t pixel) {
            return pixel & kChanged ? Only(pixel & ~kChanged) : Only(kClearIndex);
        };
        const auto eitherWhereSame = [](uint8_t pixel) {
            return static_cast<Choices>(Only(pixel & ~kChanged) |
                                        (pixel & kChanged ? 0 : Only(kClearIndex)));
        };
        Try(colour, true);
        bool transparent = false;
        if (!whole) {
            transparent |= Try(clearWhereSame, false);
            transparent |= Try(eitherWhereSame, false);
        }
        shown = image.frame;

        GifFileType* gif = out.get();
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, image.delayCs,
                                     transparent ? kClearIndex : NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (!out.check(
                EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension)) ||
            !out.check(EGifPutImageDesc(gif, left, top, width, height, false, nullptr)))
            return;
        // Blocks of at most 255 bytes, each after its length; giflib has
        // written the code size with the image's description.
        GifByteType block[256];
        for (std::size_t at = 0; at < data.size() && out.ok(); at += 255) {
            const std::size_t length = std::min<std::size_t>(255, data.size() - at);
            block[0] = static_cast<GifByteType>(length);
            std::memcpy(block + 1, data.data() + at, length);
            out.check(at == 0 ? EGifPutCode(gif, 0, block) : EGifPutCodeNext(gif, block));
        }
        out.check(EGifPutCodeNext(gif, nullptr));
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
