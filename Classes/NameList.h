// Name list files: the brush, eraser and background lists the bars and panels read, and the
// favourite-brush list they write. A name list is a plain text file of names separated by white
// space (spaces, tabs, line ends); blank lines and extra spaces mean nothing, and a file that
// cannot be opened reads as an empty list. Written lists hold one name a line.
//
// Every name read is checked before it is taken; a name that fails is skipped, so that one bad
// entry never hides the rest of the list nor reaches the code that sizes buffers or looks images
// up by it. A list is read only from a regular file (never a FIFO, a device or a folder, which
// could stall or swamp the start), and only up to its first kMaxEntries entries and kMaxFileBytes
// bytes. Whatever is skipped or left unread is said in one line on standard error per file; a
// list written back keeps what was left unread as it stood.
#ifndef PELORIN_CLASSES_NAMELIST_H
#define PELORIN_CLASSES_NAMELIST_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace NameList {

/// Longest brush or eraser name in bytes (the canvas view's limit on brush names).
constexpr size_t kMaxBrushNameBytes = 59;
/// Longest background name in bytes: the name and ".png" fit the background panel's 512-byte
/// buffer with its terminating NUL.
constexpr size_t kBackgroundNameBufferSize = 512;
constexpr size_t kMaxBackgroundNameBytes = kBackgroundNameBufferSize - 5;
/// The most entries a list holds: each category list of the favourite-brush panel numbers its
/// buttons tab x 100 + entry, so a 101st entry would take the tag of the next tab's first.
constexpr size_t kMaxEntries = 100;
/// The most bytes of a list file read: far more than kMaxEntries names of the longest kind.
constexpr size_t kMaxFileBytes = 1 << 20;
/// Suffix of a brush's preview image, and of a background image.
extern const char* const kPreviewSuffix;
extern const char* const kImageSuffix;

/// Why a name is refused, or null when it is taken.
using Check = std::function<const char*(const std::string& name)>;

/// The names of the file in order, each passed through check (null takes every word), up to the
/// bounds above. The words refused are appended to `refused` when given, so that a list written
/// back loses none of them.
std::vector<std::string> read(const std::string& path, const Check& check, std::vector<std::string>* refused = nullptr);
/// Writes the list back: the names, one a line, in place of what read() takes from the file at
/// path, followed byte for byte by what it leaves unread (the entries past kMaxEntries, or past
/// kMaxFileBytes), so that nothing beyond the bounds is lost. Written into a temporary file
/// beside path that is synced and renamed over it: the file is either the old list or the whole
/// new one. False (with a line on standard error) when the list could not be written, or the
/// unread rest of a list that is there could not be read; the old file is then untouched.
bool write(const std::string& path, const std::vector<std::string>& names);

/// The full path of a resource of the application, or "" when it has none of that name.
std::string resourcePath(const std::string& name);

/// A brush or eraser name: at most kMaxBrushNameBytes bytes, no control characters, and a
/// brush of the application (its preview image "<name>_prev.png" is among the resources; the
/// build ships a preview for every brush of the package and for nothing else).
const char* checkBrushName(const std::string& name);
/// A background name: at most kMaxBackgroundNameBytes bytes, no control characters, and its
/// image "<name>.png" among the resources.
const char* checkBackgroundName(const std::string& name);

/// The name's preview image: name + "_prev.png".
std::string previewImage(const std::string& name);

}  // namespace NameList

#endif  // PELORIN_CLASSES_NAMELIST_H
