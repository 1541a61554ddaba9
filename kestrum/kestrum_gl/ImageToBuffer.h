// The library's contact with the platform: resources of the host application, text files,
// copying and removing files, sleeping, UTF-8 to wide text, and decoding image files to pixels.
//
// Resources live in one folder that the host names (KSSetResourceDirectory); by default it is
// the folder "Resources" beside the running executable. A resource name never leaves that
// folder: names and types holding '/' or ".." are refused.
#ifndef KESTRUM_KESTRUM_GL_IMAGETOBUFFER_H
#define KESTRUM_KESTRUM_GL_IMAGETOBUFFER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/ImageDecoder.h"

// Sets the folder the resources are looked up in; null or "" returns to the default folder.
void SetResourceDirectory(const char* path);
// The folder resources are currently looked up in.
std::string GetResourceDirectory();

// "name.type": split at the last dot; no dot gives "" without a lookup.
std::string getFullPathForResource(const char* nameAndType);
// The full path of the resource file name.type, or "" when there is no such regular file.
std::string getFullPathForResource(const char* name, const char* type);

// The whole file as UTF-8 text; "" when it is not a readable regular file or not valid UTF-8.
std::string getContentOfFile(const std::string& path);

// Replaces destination (a file or folder there is removed first) with a copy of source.
bool CopyFile(const char* source, const char* destination);
// Removes a file or a folder with its contents.
bool RemoveFile(const char* path);

// The calling thread sleeps for that many seconds, fractions included.
void MySleep(double seconds);

// UTF-8 text as UTF-32 code units, one code point a wchar_t; empty for text that is not valid
// UTF-8 (overlong forms, surrogates and code points above U+10FFFF included) or for null.
std::wstring UTF8toWchar(const char* text);

// Decoding limits: no side may exceed kMaxImageSide pixels and no image kMaxImagePixels pixels,
// whatever a file declares; files above media::kMaxImageFileBytes are not read.
constexpr int kMaxImageSide = 32768;
constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

// A decoded image: RGBA8, premultiplied alpha, rows top to bottom, width * 4 bytes a row.
using DecodedImage = media::DecodedImage;

// Decodes an image held in memory (PNG, JPEG, WebP, TIFF, or what stb_image reads: BMP, GIF,
// TGA, PSD, PNM, HDR), recognised by its leading bytes, through the shared decoder with the
// limits above. False for anything it cannot decode, including sizes beyond the limits.
bool DecodeImageMemory(const unsigned char* data, size_t size, DecodedImage& out);
// The same for a regular file.
bool DecodeImageFile(const std::string& path, DecodedImage& out);

// Size only (rgba null): *width and *height receive the image's size, 0; -1 (both untouched)
// when it cannot be decoded.
// Pixels (rgba given): *width and *height are the size wanted (the image is scaled to fill
// it); rgba receives width * height * 4 bytes of premultiplied RGBA, rows bottom to top for a
// positive height, top to bottom for a negative one (then *height becomes positive).
// With fromBundle, path is a resource "name.type". flag only chooses between two descriptions
// of the same byte layout and changes nothing.
int GetImageInfo(const char* path, int fromBundle, int* width, int* height, unsigned char* rgba, int flag);

// The image at path (a resource "name.type" with fromBundle) decoded once within limits, for a
// caller with bounds of its own (a background): false for anything it cannot decode within them.
bool DecodeImageWithin(const char* path, int fromBundle, const media::ImageLimits& limits, DecodedImage& out);
// Fills rgba from an image decoded before, as GetImageInfo fills it with pixels: scaled to
// *width x *height, rows bottom to top for a positive height. 0; -1 for a size it refuses.
int FillFromImage(const DecodedImage& img, int* width, int* height, unsigned char* rgba);

#endif  // KESTRUM_KESTRUM_GL_IMAGETOBUFFER_H
