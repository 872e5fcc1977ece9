/*
 * Turns a play failure's frames into one picture: a null image unless the actual frame holds a
 * full LCD's dots, that frame alone if the expected one is not full size, and otherwise the
 * difference picture.
 */
#include "app/failure_picture.h"

#include "frames/frame_diff.h"
#include "lcd/lcd.h"
#include "scenario/script.h"

namespace {
QImage ToQImage(const RgbImage& image) {
    // This constructor wraps the RgbImage's buffer without copying it. copy() gives the returned
    // image its own pixels.
    return QImage(image.rgb.data(), image.width, image.height, image.width * 3,
                  QImage::Format_RGB888)
        .copy();
}
}  // namespace

QImage FailurePicture(const PlayFailure& failure) {
    const auto dots = static_cast<std::size_t>(kLcdWidth * kLcdHeight);
    if (failure.actualFrame.size() != dots) return {};
    if (failure.expectedFrame.size() != dots)
        return ToQImage(DotsImage(failure.actualFrame, kLcdWidth, kLcdHeight, kDiffScale));
    return ToQImage(FrameDiffImage(failure.expectedFrame, failure.actualFrame, failure.caption));
}
