// The process's file-size limit (RLIMIT_FSIZE, `ulimit -f`) as the painter hears of it, in the
// library's words: the library reads the limit, here and for the drawings it opens, in one place
// (KSFileSizeLimit, KSFileBeyondSizeLimit). A drawing whose file is larger than the limit can be
// neither copied nor written by this process: it is opened as it is, and the notice says the limit
// and the file's size in bytes.
#ifndef PELORIN_CLASSES_WRITELIMIT_H
#define PELORIN_CLASSES_WRITELIMIT_H

#include <string>

/// "file-size limit (ulimit -f) of N bytes"; "" when none is in force.
std::string WriteLimitPhrase();

/// Why the file at path cannot be written by this process: "it holds N bytes, more than this
/// process may write to a file under its file-size limit (ulimit -f) of M bytes"; "" when it lies
/// within the limit, no limit is in force or it is no regular file.
std::string FileBeyondWriteLimit(const std::string& path);

#endif  // PELORIN_CLASSES_WRITELIMIT_H
