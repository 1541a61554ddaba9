// Writing the application's PNG files (the clipboard file of a copied layer, an exported
// picture) from the library's premultiplied RGBA buffers, through the tree's one PNG encoder,
// which writes beside the target and renames over it: a file is either the one it was or the
// whole new image.
#ifndef PELORIN_PROJ_LINUX_PNGWRITER_H
#define PELORIN_PROJ_LINUX_PNGWRITER_H

#include <QString>

enum class RowOrder {
    BottomFirst,  // a layer buffer: the rectangle's bottom row (largest canvas y) first
    TopFirst      // an exported picture
};

/// Writes width x height premultiplied RGBA pixels (width * 4 bytes a row) as a PNG with its top
/// row first; a BottomFirst buffer has its rows reversed in place on the way. False, with the
/// reason in error and the file at path as it was, when it cannot.
bool writePng(unsigned char* rgba, int width, int height, RowOrder order, const QString& path, QString* error);

#endif  // PELORIN_PROJ_LINUX_PNGWRITER_H
