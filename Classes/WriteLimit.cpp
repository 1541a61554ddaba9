// The process's file-size limit and the files that lie beyond it, as the library says them
// (WriteLimit.h).
#include "WriteLimit.h"

#include <vector>

#include "kestrum/kestrum.h"

namespace {

// What an export that copies its text out gives, whole.
template <class Ask>
std::string askedText(Ask ask) {
    const int length = ask(nullptr, 0);
    if (length <= 0) return std::string();
    std::vector<char> text(size_t(length) + 1, '\0');
    ask(text.data(), int(text.size()));
    return std::string(text.data(), size_t(length));
}

}  // namespace

std::string WriteLimitPhrase() {
    return askedText([](char* dst, int size) { return KSFileSizeLimit(dst, size); });
}

std::string FileBeyondWriteLimit(const std::string& path) {
    return askedText([&path](char* dst, int size) { return KSFileBeyondSizeLimit(path.c_str(), dst, size); });
}
