// Reads a GIF back with giflib, for tests of what our writer produced: the
// canvas after each image, its delay and the palette.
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
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x)
                canvas[static_cast<std::size_t>((d.Top + y) * out.width + d.Left + x)] =
                    image.RasterBits[y * d.Width + x];
        out.canvas.push_back(canvas);
        GraphicsControlBlock control{};
        out.delaysCs.push_back(
            DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime : -1);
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
