// Finding the module's and the application's Resources/ folders: dladdr names the file this code
// was loaded from. The folders are found once, while the module is being loaded, so that a module
// loaded through a relative path resolves against the working folder it was loaded from.
#include "DrawGraphicResources.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char kResourceFolder[] = "Resources";

// The module's file, "" when it cannot be named.
fs::path ModuleFile() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleFile), &info) == 0 || info.dli_fname == nullptr) return fs::path();
    std::error_code error;
    const fs::path module = fs::canonical(fs::path(info.dli_fname), error);
    return error ? fs::path() : module;
}

// The Resources/ folder in folder, "" when there is none.
std::string ResourceDirectoryIn(const fs::path& folder) {
    if (folder.empty()) return std::string();
    std::error_code error;
    const fs::path resources = folder / kResourceFolder;
    return fs::is_directory(resources, error) ? resources.string() : std::string();
}

std::string RegularFileIn(const std::string& folder, const char* name) {
    if (name == nullptr || *name == '\0' || folder.empty()) return std::string();
    const fs::path file = fs::path(folder) / name;
    std::error_code error;
    return fs::is_regular_file(file, error) ? file.string() : std::string();
}

const fs::path g_moduleFile = ModuleFile();
// <App>/PlugIns/<Name>/<Name>.so: its own Resources/ beside it, the application's three levels up.
const std::string g_resourceDirectory = ResourceDirectoryIn(g_moduleFile.parent_path());
const std::string g_hostResourceDirectory = ResourceDirectoryIn(g_moduleFile.parent_path().parent_path().parent_path());

}  // namespace

const std::string& DrawGraphicResourceDirectory() { return g_resourceDirectory; }

std::string DrawGraphicResourcePath(const char* name) { return RegularFileIn(g_resourceDirectory, name); }

std::string DrawGraphicHostResourcePath(const char* name) { return RegularFileIn(g_hostResourceDirectory, name); }
