// Loading, checking and unloading the tool plug-ins of the PlugIns folder.
#include "PluginLoader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "SaidLine.h"

namespace {

using GetFunction = QV_PLUGIN_MODULE* (*)();

// The names of the functions the host calls that the module leaves empty.
std::string missingSlots(const QV_PLUGIN_MODULE& module) {
    const struct {
        bool present;
        const char* name;
    } slots[] = {
        {module.create != nullptr, "create"},
        {module.destroy != nullptr, "destroy"},
        {module.run != nullptr, "run"},
        {module.stop != nullptr, "stop"},
        {module.undo != nullptr, "undo"},
        {module.redo != nullptr, "redo"},
        {module.play != nullptr, "play"},
        {module.getName != nullptr, "getName"},
        {module.getNormalIconPath != nullptr, "getNormalIconPath"},
        {module.getSelectedIconPath != nullptr, "getSelectedIconPath"},
        {module.getToolTip != nullptr, "getToolTip"},
    };
    // Stays empty when each slot is filled, which load() takes as a pass. A module without destroy
    // and undo gives "destroy, undo", in the order of the table.
    std::string missing;
    for (const auto& slot : slots) {
        if (!slot.present) {
            missing += missing.empty() ? slot.name : std::string(", ") + slot.name;
        }
    }
    return missing;
}

// The entries of the open folder, by name, without "." and "..".
std::vector<std::string> folderEntries(int folder) {
    std::vector<std::string> names;
    // The descriptor from TrustedFiles is opened with O_PATH, which cannot be read, so "." is
    // opened anew through it. That reaches the same folder even if its path has been renamed.
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        // fdopendir takes over the descriptor only when it succeeds; then closedir closes it,
        // otherwise it must be closed here.
        if (fd >= 0) close(fd);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    // readdir gives no fixed order. Sorting makes the load order, and with it the order in which
    // accept sees the modules, the same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

bool isLink(int folder, const std::string& name) {
    struct stat entry {};
    return fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode);
}

// The checked library under a descriptor number no library of this process was ever loaded
// through: the loader knows a library by the name it was opened with, and a library that stays
// in memory after it is closed keeps its name, so a name used again would find that library
// instead of opening the file.
UniqueFd freshlyNumbered(const UniqueFd& file) {
    static int s_next = 3;
    // Takes the lowest free number not below s_next. With s_next at 3 and 3 to 7 in use it gives
    // 8, and the next search starts at 9, even if 8 is closed by then. On failure s_next stays and
    // the caller reads errno.
    const int fd = fcntl(file.get(), F_DUPFD_CLOEXEC, s_next);
    if (fd >= 0) {
        s_next = fd + 1;
    }
    return UniqueFd(fd);
}

}  // namespace

PluginLoader::PluginLoader(std::string folder, Log log) : m_folder(std::move(folder)), m_log(std::move(log)) {
    // An empty std::function throws when called, so a default is put in here and the other methods
    // call m_log without a test. The "%s" keeps a percent sign in a path from being read as a
    // format.
    if (!m_log) {
        m_log = [](const std::string& line) { said_line::sayLine("%s", line.c_str()); };
    }
}

PluginLoader::~PluginLoader() { unloadAll(); }

void PluginLoader::refuse(const std::string& path, const std::string& why) {
    m_log("Pelorin: the plug-in " + path + " is not loaded: " + why);
}

// DeletePlugin is code inside the library, so it must run before dlclose. The descriptor goes
// last, as its number is part of the name the library was opened by.
void PluginLoader::discard(Plugin& plugin) {
    plugin.deletePlugin(plugin.module);
    dlclose(plugin.handle);
    plugin.file.reset();
}

void PluginLoader::loadAll(const std::function<void(QV_PLUGIN_MODULE*)>& accept) {
    // A second call starts from empty lists. Module pointers that accept received earlier are
    // invalid from here on.
    unloadAll();
    std::string why;
    std::string realFolder;
    const UniqueFd folder = TrustedFiles::openFolder(m_folder, &realFolder, &why);
    if (!folder.valid()) {
        // no PlugIns folder: no plug-ins, nothing to say
        if (!why.empty()) {
            m_log("Pelorin: no plug-in is loaded from " + m_folder + ": " + why);
        }
        return;
    }
    std::vector<Plugin> loaded;
    for (const std::string& name : folderEntries(folder.get())) {
        Plugin plugin{};
        if (load(folder.get(), realFolder, name, &plugin, &why)) {
            loaded.push_back(std::move(plugin));
        } else {
            refuse(m_folder + "/" + name + "/" + name + ".so", why);
        }
    }
    // A name two plug-ins claim belongs to neither: the host could not tell which one a
    // recorded step of a drawing meant.
    std::vector<bool> claimedTwice(loaded.size(), false);
    // Marking and discarding are separate passes, since each message needs the paths of the other
    // claimants. With the names A, B, A the first and third are marked, each line naming the
    // other's path, and only B is kept.
    for (size_t i = 0; i < loaded.size(); ++i) {
        std::string others;
        for (size_t j = 0; j < loaded.size(); ++j) {
            if (j != i && loaded[j].name == loaded[i].name) {
                others += (others.empty() ? "" : ", ") + loaded[j].path;
            }
        }
        if (!others.empty()) {
            claimedTwice[i] = true;
            refuse(loaded[i].path, "the name " + loaded[i].name + " is claimed by " + others + " too");
        }
    }
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (claimedTwice[i]) {
            discard(loaded[i]);
        } else {
            m_plugins.push_back(std::move(loaded[i]));
        }
    }
    if (accept) {
        // Runs after the clashes are settled, so accept never sees a module that is about to be
        // discarded.
        for (const Plugin& plugin : m_plugins) {
            accept(plugin.module);
        }
    }
}

// Only words the refusal; the entry is turned down whatever the link leads to.
std::string PluginLoader::linkRefusal(const std::string& realFolder, const std::string& entry) const {
    char target[PATH_MAX];
    if (realpath(entry.c_str(), target) == nullptr) {
        return std::string("it is a link that leads nowhere: ") + std::strerror(errno);
    }
    const std::string to = target;
    // The slash is part of the comparison, so for /a/PlugIns a target in /a/PlugIns2 counts as
    // outside.
    if (to.compare(0, realFolder.size() + 1, realFolder + "/") != 0) {
        return "it is a link to " + to + ", which lies outside " + realFolder;
    }
    return "it is a link (to " + to + "); plug-ins are loaded only from the files themselves";
}

// Each failure sets why, leaves plugin untouched and undoes what was done so far; the UniqueFd
// locals close themselves on return.
bool PluginLoader::load(int plugins, const std::string& realFolder, const std::string& name, Plugin* plugin,
                        std::string* why) {
    const std::string ownFolder = realFolder + "/" + name;
    const std::string library = name + ".so";
    const std::string path = ownFolder + "/" + library;
    const UniqueFd folder = TrustedFiles::openSubfolder(plugins, name, ownFolder, why);
    if (!folder.valid()) {
        // The open has already failed; this second look by name only replaces the general reason
        // with one that says where the link leads.
        if (isLink(plugins, name)) *why = linkRefusal(realFolder, ownFolder);
        return false;
    }
    const UniqueFd checked = TrustedFiles::openFile(folder.get(), library, why);
    if (!checked.valid()) {
        if (isLink(folder.get(), library)) *why = linkRefusal(realFolder, path);
        return false;
    }
    UniqueFd file = freshlyNumbered(checked);
    if (!file.valid()) {
        *why = std::string("no descriptor is free to load it: ") + std::strerror(errno);
        return false;
    }
    // the file checked above, whatever the path names by now
    const std::string opened = "/proc/self/fd/" + std::to_string(file.get());
    // RTLD_NOW makes an unresolved function fail here, as a refusal, rather than at its first
    // call. RTLD_LOCAL keeps one plug-in's symbols from serving those loaded later.
    void* handle = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* error = dlerror();
        *why = std::string("it cannot be loaded: ") + (error != nullptr ? error : "unknown error");
        return false;
    }
    auto getPlugin = reinterpret_cast<GetFunction>(dlsym(handle, "GetPlugin"));
    auto deletePlugin = reinterpret_cast<DeleteFunction>(dlsym(handle, "DeletePlugin"));
    if (getPlugin == nullptr || deletePlugin == nullptr) {
        *why = getPlugin == nullptr ? "it has no GetPlugin" : "it has no DeletePlugin";
        dlclose(handle);
        return false;
    }
    QV_PLUGIN_MODULE* module = getPlugin();
    if (module == nullptr) {
        *why = "GetPlugin gave no module";
        dlclose(handle);
        return false;
    }
    const std::string missing = missingSlots(*module);
    // getName may itself be among the missing functions, so it is tested before the call. The name
    // is copied into a string, which remains usable after the module is deleted.
    const char* own = module->getName != nullptr ? module->getName() : nullptr;
    const std::string moduleName = own != nullptr ? own : "";
    if (!missing.empty() || moduleName.empty()) {
        *why = !missing.empty() ? "its module lacks " + missing : "its module has no name";
        // The module exists by now, so it goes back to its plug-in before the library closes; the
        // earlier failures had only the handle to close.
        deletePlugin(module);
        dlclose(handle);
        return false;
    }
    *plugin = Plugin{path, moduleName, handle, module, deletePlugin, std::move(file)};
    return true;
}

// Goes backwards, so the module loaded last is deleted first. Handle and descriptor move to
// m_handedBack, which keeps the code mapped for objects of the plug-in that still live. Calling it
// again without new loads does nothing.
void PluginLoader::deleteModules() {
    for (auto it = m_plugins.rbegin(); it != m_plugins.rend(); ++it) {
        it->deletePlugin(it->module);
        m_handedBack.push_back(Loaded{it->handle, std::move(it->file)});
    }
    m_plugins.clear();
}

void PluginLoader::closeLibraries() {
    for (Loaded& loaded : m_handedBack) {
        dlclose(loaded.handle);
        loaded.file.reset();
    }
    m_handedBack.clear();
}

// Leaves no gap between the two steps. A host whose plug-in objects outlive their modules calls
// deleteModules itself, lets the objects go, then calls closeLibraries.
void PluginLoader::unloadAll() {
    deleteModules();
    closeLibraries();
}
