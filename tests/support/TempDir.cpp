/*
 * Makes a uniquely named folder for the object's lifetime; path_ stays empty when creation fails,
 * and the destructor then removes nothing.
 */
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace pelorin_test {

TempDir::TempDir() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "pelorin-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder under " << base;
        return;
    }
    path_ = buf.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace pelorin_test
