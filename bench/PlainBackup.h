// The baseline of the document-copy benchmarks: SQLite's own online backup of a file, timed.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace bench {

// A plain online backup of the file at `from` into a new file at `to`; the milliseconds it took.
inline double PlainBackupMs(const std::string& from, const std::string& to) {
    std::filesystem::remove(to);
    const auto start = std::chrono::steady_clock::now();
    sqlite3 *source = nullptr, *copy = nullptr;
    sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(to.c_str(), &copy);
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", source, "main");
    sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    sqlite3_close(copy);
    sqlite3_close(source);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
