// Whole-file copies that never leave a half-written destination: plain files copied into a
// temporary file beside the destination, synced and renamed over it; documents (SQLite
// databases) copied the same way by the library's check of a drawing, which reads the drawing as
// it stands on disk (made whole first where a crash of Pelorin's left it in the middle of a write;
// nothing beside it is ever played), copies a sound drawing page by page and a damaged one from what
// can be read. A file handed to the application is opened without blocking and examined on the opened descriptor
// before anything is read from it or made for it: only a regular file is read, a copy takes the
// size examined and no more, never beyond its bound, and a file that changed while it was copied
// is refused.
#include "PlatformHelpers.h"
#include "SaidLine.h"

#include "kestrum/kestrum.h"
#include "media/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The bound of a copy, or a read, that takes any size the file system allows.
constexpr unsigned long long kUnboundedCopy = ~0ull;

// The folder part of a path ("." for a bare name).
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new, empty temporary file beside the destination, created exclusively; its path, or "" with
// the reason in error.
std::string makeTemporaryBeside(const std::string& destination, std::string* error) {
    std::string pattern = destination + ".tmp-XXXXXX";
    const int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        if (error != nullptr) *error = "cannot create a file in " + folderOf(destination) + ": " + std::strerror(errno);
        return "";
    }
    close(fd);
    return pattern;
}

bool syncPath(const std::string& path, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) {
        if (error != nullptr) *error = "cannot sync " + path + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    close(fd);
    return true;
}

// The permissions the finished copy gets: those of the file it replaces, or those a new file
// gets under the process's umask (mkstemp makes the temporary file 0600).
mode_t modeFor(const std::string& destination) {
    struct stat info {};
    if (stat(destination.c_str(), &info) == 0) {
        return info.st_mode & 07777;
    }
    // the umask read without changing it (other threads may be making files)
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned int value = 0;
        while (std::fgets(line, sizeof(line), status) != nullptr) {
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// How a finished temporary file takes the destination's name.
enum class Commit {
    Replace,    // renamed over whatever the destination holds
    Exclusive,  // linked to the name, which must not exist yet
    // The library's working copy, given its permissions before it was written: renamed over the
    // destination by the library, which still knows it as the copy it checked (a rename, as any
    // change, gives the file a new identity; another change would make the store check it again).
    ReplaceCheckedCopy,
};

// Gives the finished temporary file the destination's name and syncs the folder, so that the
// name itself survives a crash. After a failure the caller removes the temporary file (an
// exclusive commit that tried the link has removed it already).
bool commitTemporary(const std::string& temporary, const std::string& destination, std::string* error,
                     Commit how = Commit::Replace) {
    if (how != Commit::ReplaceCheckedCopy) {
        chmod(temporary.c_str(), modeFor(destination));
    }
    if (!syncPath(temporary, error)) {
        return false;
    }
    if (how == Commit::ReplaceCheckedCopy) {
        if (ZPD_RenameCopyForOpening(temporary.c_str(), destination.c_str()) != ZPD_OK) {
            if (error != nullptr) *error = "cannot replace " + destination + ": " + std::strerror(errno);
            return false;
        }
    } else if (how == Commit::Replace) {
        if (std::rename(temporary.c_str(), destination.c_str()) != 0) {
            if (error != nullptr) *error = "cannot replace " + destination + ": " + std::strerror(errno);
            return false;
        }
    } else {
        // link() never replaces a file: it fails when the name is taken
        const bool linked = link(temporary.c_str(), destination.c_str()) == 0;
        if (!linked && error != nullptr) *error = "cannot make " + destination + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        if (!linked) {
            return false;
        }
    }
    const int dir = open(folderOf(destination).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

// The file handed in, opened and examined as media/BoundedFile.h has it (without blocking, on the
// opened descriptor, so that what was examined is what is read): the reader of a regular file of
// at most maxBytes bytes; null otherwise, with the reason in why.
std::unique_ptr<media::BoundedReader> openHandedFile(const char* path, unsigned long long maxBytes, std::string* why) {
    media::BoundedFile examined;
    std::unique_ptr<media::BoundedReader> reader =
        media::BoundedReader::open(path, static_cast<size_t>(maxBytes), &examined);
    if (reader == nullptr) {
        *why = examined.status == media::BoundedFile::Status::Missing ? std::string("there is no such file")
                                                                      : examined.why;
        return nullptr;
    }
    if (examined.truncated) {
        *why = "it holds " + std::to_string(examined.size) + " bytes, more than the " + std::to_string(maxBytes) +
               " bytes taken in";
        return nullptr;
    }
    return reader;
}

// Copies the bytes the file held when it was examined into destination, and no more; a file that
// changed meanwhile (grew, shrank, was written to or replaced) is refused.
bool copyBytes(media::BoundedReader& in, const std::string& destination, std::string* error) {
    const int out = open(destination.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        if (error != nullptr) *error = "cannot write " + destination + ": " + std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    media::BoundedFile state;
    bool ok = true;
    for (unsigned long long offset = 0; ok && offset < in.size();) {
        const long long got = in.readAt(offset, buffer, sizeof(buffer), &state);
        if (got <= 0) {
            if (error != nullptr) *error = state.why;
            ok = false;
            break;
        }
        for (long long done = 0; done < got;) {
            const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                if (error != nullptr) *error = "cannot write " + destination + ": " + std::strerror(errno);
                ok = false;
                break;
            }
            done += put;
        }
        offset += static_cast<unsigned long long>(got);
    }
    if (ok && !in.unchanged(&state)) {
        if (error != nullptr) *error = state.why;
        ok = false;
    }
    if (close(out) != 0 && ok) {
        if (error != nullptr) *error = "cannot write " + destination + ": " + std::strerror(errno);
        ok = false;
    }
    return ok;
}

// The bytes of source copied into a temporary file beside destination, committed as `how` says.
// The source is examined before the temporary file is made: a refused source leaves nothing.
bool copyThroughTemporary(const char* source, const char* destination, Commit how, unsigned long long maxBytes,
                          std::string* error) {
    std::string reason;
    if (error == nullptr) {
        error = &reason;
    }
    if (source == nullptr || destination == nullptr) {
        *error = "no file was named";
        return false;
    }
    const std::unique_ptr<media::BoundedReader> in = openHandedFile(source, maxBytes, error);
    if (in == nullptr) {
        said_line::sayLine("Pelorin: %s is not copied: %s\n", source, error->c_str());
        return false;
    }
    const std::string temporary = makeTemporaryBeside(destination, error);
    bool ok = !temporary.empty();
    if (ok && (!copyBytes(*in, temporary, error) || !commitTemporary(temporary, destination, error, how))) {
        unlink(temporary.c_str());
        ok = false;
    }
    if (!ok) {
        said_line::sayLine("Pelorin: %s is not copied: %s\n", source, error->c_str());
    }
    return ok;
}

}  // namespace

bool CopyFile(const char* source, const char* destination) {
    return copyThroughTemporary(source, destination, Commit::Replace, kUnboundedCopy, nullptr);
}

bool CopyFileExclusive(const char* source, const char* destination, unsigned long long maxBytes, std::string* error) {
    return copyThroughTemporary(source, destination, Commit::Exclusive, maxBytes, error);
}

bool ReadLeadingBytes(const std::string& path, size_t count, std::string* bytes, std::string* why) {
    // the first bytes of a larger file are what is asked for: its being larger is no refusal
    media::BoundedFile file = media::readBoundedFile(path, count);
    if (!file.ok()) {
        if (why != nullptr) {
            *why = file.status == media::BoundedFile::Status::Missing ? std::string("there is no such file") : file.why;
        }
        bytes->clear();
        return false;
    }
    *bytes = std::move(file.bytes);
    return true;
}

void RemoveFile(const char* path) {
    if (path != nullptr) {
        unlink(path);
    }
}

namespace {
const char kJournalSuffix[] = "-journal";
}  // namespace

void RemoveDocumentFile(const std::string& path) {
    unlink((path + kJournalSuffix).c_str());
    unlink(path.c_str());
}

bool RenameDocumentFile(const std::string& from, const std::string& to) {
    const std::string journal = from + kJournalSuffix;
    struct stat st {};
    if (lstat(journal.c_str(), &st) == 0) {
        if (std::rename(journal.c_str(), (to + kJournalSuffix).c_str()) != 0) return false;
    } else {
        // (none: one a file at the new name had goes, belonging to no drawing there)
        unlink((to + kJournalSuffix).c_str());
    }
    return ZPD_RenameCopyForOpening(from.c_str(), to.c_str()) == ZPD_OK;
}

bool IsDocumentHeader(const std::string& leading) {
    return ZPD_IsDocumentHeader(leading.data(), static_cast<int>(leading.size())) == 1;
}

bool IsDocumentFile(const std::string& path) {
    std::string header;
    return ReadLeadingBytes(path, kDocumentHeaderBytes, &header, nullptr) && IsDocumentHeader(header);
}

bool CopyDocumentFile(const std::string& source, const std::string& destination, std::string* error) {
    struct stat info {};
    if (stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error != nullptr) *error = source + " is not a file";
        return false;
    }
    if (!IsDocumentFile(source)) {
        if (error != nullptr) *error = source + " is not a Pelorin document";
        return false;
    }
    const std::string temporary = makeTemporaryBeside(destination, error);
    if (temporary.empty()) {
        return false;
    }
    // The library checks the drawing and makes the copy into the empty temporary file: page by
    // page when it is sound, from what can be read when it is damaged; the copy says what was
    // found whenever it is opened. The file has its permissions first: changed afterwards, the
    // copy would no longer be the one the library checked, and its open would check it again.
    chmod(temporary.c_str(), modeFor(destination));
    bool ok = ZPD_CopyDocumentForOpening(source.c_str(), temporary.c_str()) == ZPD_COPY_OK;
    std::string why;
    if (!ok) {
        std::vector<char> reason(static_cast<size_t>(ZPD_GetCopyForOpeningError(nullptr, 0)) + 1);
        ZPD_GetCopyForOpeningError(reason.data(), static_cast<int>(reason.size()));
        why = reason.data();
    }
    if (ok) {
        ok = commitTemporary(temporary, destination, &why, Commit::ReplaceCheckedCopy);
    }
    if (!ok) {
        unlink(temporary.c_str());
        if (error != nullptr) *error = "cannot copy " + source + ": " + why;
    }
    return ok;
}
