// PNG files from the library's pixel buffers.
#include "PngWriter.h"

#include <QFile>

#include <algorithm>
#include <cstddef>

#include "media/ImageEncoder.h"

namespace {

// Swaps rows from both ends towards the middle, without a second buffer. With height 5 it swaps 0
// with 4 and 1 with 3, and row 2 stays.
void reverseRows(unsigned char* rgba, int width, int height) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(rgba + static_cast<size_t>(top) * rowBytes, rgba + static_cast<size_t>(top + 1) * rowBytes,
                         rgba + static_cast<size_t>(bottom) * rowBytes);
    }
}

}  // namespace

bool writePng(unsigned char* rgba, int width, int height, RowOrder order, const QString& path, QString* error) {
    auto fail = [error](const QString& reason) {
        if (error != nullptr) *error = reason;
        return false;
    };
    // Both checks come before the reversal, so a call refused here leaves the pixels untouched.
    if (rgba == nullptr || width <= 0 || height <= 0) {
        return fail("there is no picture");
    }
    if (!path.endsWith(".png", Qt::CaseInsensitive)) {
        return fail("the name does not end in .png");
    }
    // The caller's buffer stays reversed after the call, even when the encoder fails; passing it
    // again as BottomFirst would turn it back and write the picture upside down.
    if (order == RowOrder::BottomFirst) {
        reverseRows(rgba, width, height);
    }
    media::PixelsToEncode pixels;
    pixels.rgba = rgba;
    pixels.width = width;
    pixels.height = height;
    pixels.alpha = media::AlphaMode::Premultiplied;
    if (!media::EncodeImageFile(QFile::encodeName(path).toStdString(), pixels, false)) {
        return fail("the file cannot be written there");
    }
    return true;
}
