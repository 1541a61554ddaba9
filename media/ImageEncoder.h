// Encoding of 8-bit RGBA pixels into image files: PNG (libpng) and JPEG (libjpeg), chosen by the
// file name's extension. Safe to call from any thread.
#ifndef PELORIN_MEDIA_IMAGEENCODER_H
#define PELORIN_MEDIA_IMAGEENCODER_H

#include <string>

#include "media/ImageDecoder.h"

namespace media {

// The pixels to write: width * height pixels of R, G, B, A bytes, rows top to bottom.
struct PixelsToEncode {
    const unsigned char* rgba = nullptr;
    int width = 0;
    int height = 0;
    AlphaMode alpha = AlphaMode::Straight;  // how colour relates to alpha in rgba
};

// The encoding a file name asks for by its extension (".png", ".jpg", ".jpeg", any case);
// Unknown for anything else.
ImageFormat EncodingForPath(const std::string& path);

// Writes the pixels to the path in the encoding its extension names. PNG keeps alpha (as straight
// colours) unless rgbOnly is set; JPEG (quality 90) never has alpha, and premultiplied pixels are
// written as they show over black. The file is written beside the path and renamed over it.
// False, with whatever was at the path left as it was, for an unknown extension, empty pixels or
// a write that fails.
bool EncodeImageFile(const std::string& path, const PixelsToEncode& pixels, bool rgbOnly);

}  // namespace media

#endif  // PELORIN_MEDIA_IMAGEENCODER_H
