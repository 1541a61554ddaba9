// Image files written by the tests themselves (libpng, libjpeg, libwebp, libtiff and
// stb_image_write), so that every expected pixel is known, and whole-file helpers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pelorin_test {

std::vector<uint8_t> ReadBytes(const std::string& path);
// The file's bytes as a string ("" when it cannot be read).
std::string FileBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Each writes w x h pixels of straight RGBA (rows top to bottom) in its format; false on failure.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h);
bool WritePngRgb(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h);  // alpha dropped
bool WriteJpeg(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h);  // quality 100, alpha dropped
bool WriteWebp(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h);  // lossless
bool WriteBmp(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h);
bool WriteTiff(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h);  // LZW, unassociated alpha
bool WriteTgaRle(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h);  // run-length coded
bool WriteHdr(const std::string& path, const std::vector<uint8_t>& rgba, int w, int h);     // colour / 255, no alpha

// A PNG of side x side transparent pixels, written a row at a time: a picture far larger than
// its file (a megabyte or a few for 16000 a side).
bool WriteBlankPng(const std::string& path, uint32_t side);

// A PNG of 16 bits a channel: rgba16 holds w x h x 4 16-bit values, straight alpha.
bool WritePng16(const std::string& path, const std::vector<uint16_t>& rgba16, int w, int h);

}  // namespace pelorin_test
