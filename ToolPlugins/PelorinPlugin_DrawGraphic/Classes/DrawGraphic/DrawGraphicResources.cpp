// Finding the module's Resources/ folder: dladdr names the file this code was loaded from. The
// folder is found once, while the module is being loaded, so that a module loaded through a
// relative path resolves against the working folder it was loaded from.
#include "DrawGraphicResources.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char kResourceFolder[] = "Resources";

std::string FindResourceDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&FindResourceDirectory), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    std::error_code error;
    const fs::path module = fs::canonical(fs::path(info.dli_fname), error);
    if (error) return std::string();
    const fs::path folder = module.parent_path() / kResourceFolder;
    return fs::is_directory(folder, error) ? folder.string() : std::string();
}

const std::string g_resourceDirectory = FindResourceDirectory();

}  // namespace

const std::string& DrawGraphicResourceDirectory() { return g_resourceDirectory; }

std::string DrawGraphicResourcePath(const char* name) {
    if (name == nullptr || *name == '\0' || g_resourceDirectory.empty()) return std::string();
    const fs::path file = fs::path(g_resourceDirectory) / name;
    std::error_code error;
    return fs::is_regular_file(file, error) ? file.string() : std::string();
}
