// Where a benchmark makes its drawings: in a folder on this machine's disk (kDisk: under $TMPDIR,
// or beside the program when that is a tmpfs) or on a tmpfs (kTmpfs: /dev/shm; a case there is
// skipped where there is none), the folder and its file system named in the case's label.
#pragma once

#include <benchmark/benchmark.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace bench {

enum Place { kDisk, kTmpfs };

inline bool OnTmpfs(const std::filesystem::path& folder) {
    struct statfs s {};
    return statfs(folder.c_str(), &s) == 0 && s.f_type == TMPFS_MAGIC;
}

// The file system a folder is on and where it is mounted, as /proc/self/mounts says.
inline std::string FileSystemOf(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::string path = std::filesystem::canonical(folder, ec).string();
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, type, rest, mountedAt, kind = "an unknown file system";
    while (mounts >> device >> point >> type && std::getline(mounts, rest)) {
        const bool under = point == "/" || path == point || path.rfind(point + "/", 0) == 0;
        if (under && point.size() >= mountedAt.size()) {
            mountedAt = point;
            kind = type;
        }
    }
    return kind + " at " + mountedAt;
}

// The folder in which the drawings of a place are made (each in a temporary folder of its own),
// or "" with why, when this machine has none.
inline std::string BaseOf(Place place, std::string& why) {
    namespace fs = std::filesystem;
    // $TMPDIR as the program found it (the cases point it at their place while they run)
    static const fs::path temp = [] {
        std::error_code ec;
        const fs::path p = fs::temp_directory_path(ec);
        return ec ? fs::path("/tmp") : p;
    }();
    if (place == kTmpfs) {
        const fs::path shm = "/dev/shm";
        if (fs::is_directory(shm) && OnTmpfs(shm) && access(shm.c_str(), W_OK) == 0) return shm.string();
        why = "no tmpfs on this machine: /dev/shm is missing, not a tmpfs or not writable";
        return "";
    }
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path();
    for (const fs::path& folder : {temp, program})
        if (!folder.empty() && fs::is_directory(folder) && !OnTmpfs(folder)) return folder.string();
    why = "no folder on disk: $TMPDIR and the program's folder are both on a tmpfs";
    return "";
}

// While it lives, temporary folders (pelorin_test::TempDir, which bench::Canvas makes its drawing
// in) are made in a place's folder: TempDir makes them under $TMPDIR.
class TemporaryFoldersIn {
public:
    explicit TemporaryFoldersIn(const std::string& base) {
        const char* was = std::getenv("TMPDIR");
        m_had = was != nullptr;
        if (m_had) m_was = was;
        setenv("TMPDIR", base.c_str(), 1);
    }
    ~TemporaryFoldersIn() {
        if (m_had)
            setenv("TMPDIR", m_was.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    TemporaryFoldersIn(const TemporaryFoldersIn&) = delete;
    TemporaryFoldersIn& operator=(const TemporaryFoldersIn&) = delete;

private:
    bool m_had = false;
    std::string m_was;
};

// The place entered and named in the case's label; null, with the case skipped, where the
// machine has no such place.
inline std::unique_ptr<TemporaryFoldersIn> EnterPlace(benchmark::State& state, Place place) {
    std::string why;
    const std::string base = BaseOf(place, why);
    if (base.empty()) {
        state.SkipWithError(why.c_str());
        return nullptr;
    }
    state.SetLabel(base + " (" + FileSystemOf(base) + ")");
    return std::make_unique<TemporaryFoldersIn>(base);
}

}  // namespace bench
