// Reads a GIF back with giflib, for tests of what our writer produced: the
// canvas after each image (each image drawn over the last, its transparent
// pixels left out), its delay and the palette.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"
#include "frames/timeline.h"
#include "lcd/lcd.h"

struct DecodedGif {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    std::vector<GifColorType> palette;
    bool loops = false;                        // a NETSCAPE2.0 loop-forever block
    std::vector<std::vector<uint8_t>> canvas;  // palette index per pixel, after each image
    std::vector<int> delaysCs;
    struct Place {
        int left, top, width, height;
        bool operator==(const Place&) const = default;
    };
    std::vector<Place> places;  // where each image lies on the screen
};

namespace gif_decode_detail {
struct Source {
    const std::string* bytes;
    std::size_t at;
};
inline int Read(GifFileType* gif, GifByteType* to, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(length), source->bytes->size() - source->at);
    std::memcpy(to, source->bytes->data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}
}  // namespace gif_decode_detail

inline DecodedGif DecodeGif(const std::string& bytes) {
    DecodedGif out;
    gif_decode_detail::Source source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, gif_decode_detail::Read, &error);
    if (!gif) {
        out.error = GifErrorString(error);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        out.error = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return out;
    }
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    if (gif->SColorMap)
        out.palette.assign(gif->SColorMap->Colors,
                           gif->SColorMap->Colors + gif->SColorMap->ColorCount);
    // Blocks before the first image are kept with that image.
    auto findLoop = [&out](const ExtensionBlock* blocks, int count) {
        for (int i = 0; i + 1 < count; ++i)
            if (blocks[i].Function == APPLICATION_EXT_FUNC_CODE && blocks[i].ByteCount == 11 &&
                std::memcmp(blocks[i].Bytes, "NETSCAPE2.0", 11) == 0 &&
                blocks[i + 1].ByteCount == 3 && blocks[i + 1].Bytes[0] == 1 &&
                blocks[i + 1].Bytes[1] == 0 && blocks[i + 1].Bytes[2] == 0)
                out.loops = true;
    };
    findLoop(gif->ExtensionBlocks, gif->ExtensionBlockCount);
    if (gif->ImageCount > 0)
        findLoop(gif->SavedImages[0].ExtensionBlocks, gif->SavedImages[0].ExtensionBlockCount);
    std::vector<uint8_t> canvas(static_cast<std::size_t>(out.width * out.height),
                                static_cast<uint8_t>(gif->SBackGroundColor));
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, -1, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif, i, &control);
        // An image lies on what the ones before left: its transparent pixels
        // keep the canvas. Only "leave it" is read; another disposal would
        // change the next image's canvas, so it is refused.
        if (control.DisposalMode != DISPOSAL_UNSPECIFIED &&
            control.DisposalMode != DISPOSE_DO_NOT) {
            out.error = "image " + std::to_string(i) + ": disposal " +
                        std::to_string(control.DisposalMode) + " is not read here";
            DGifCloseFile(gif, &error);
            return out;
        }
        if (d.Left < 0 || d.Top < 0 || d.Left + d.Width > out.width ||
            d.Top + d.Height > out.height) {
            out.error = "image " + std::to_string(i) + " lies outside the screen";
            DGifCloseFile(gif, &error);
            return out;
        }
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index != control.TransparentColor)
                    canvas[static_cast<std::size_t>((d.Top + y) * out.width + d.Left + x)] =
                        static_cast<uint8_t>(index);
            }
        out.canvas.push_back(canvas);
        out.delaysCs.push_back(control.DelayTime);
        out.places.push_back({d.Left, d.Top, d.Width, d.Height});
    }
    DGifCloseFile(gif, &error);
    out.ok = true;
    return out;
}

// Palette indexes a frame should give at a scale: 1 for a dark dot, 0 for
// the background.
inline std::vector<uint8_t> ExpectedCanvas(const uint8_t* frame, int scale) {
    const int width = kLcdWidth * scale;
    std::vector<uint8_t> canvas(static_cast<std::size_t>(width * kLcdHeight * scale));
    for (int y = 0; y < kLcdHeight * scale; ++y)
        for (int x = 0; x < width; ++x) {
            const int dx = x / scale, dy = y / scale;
            canvas[static_cast<std::size_t>(y * width + x)] =
                (frame[(dy / 8) * kLcdWidth + dx] >> (dy % 8)) & 1;
        }
    return canvas;
}
