// Loading, checking and unloading the tool plug-ins of the PlugIns folder.
#include "PluginLoader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

using GetFunction = QV_PLUGIN_MODULE* (*)();

std::string realPath(const std::string& path, std::string* why) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
        if (why != nullptr) *why = std::string("cannot be found: ") + std::strerror(errno);
        return "";
    }
    return resolved;
}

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
    std::string missing;
    for (const auto& slot : slots) {
        if (!slot.present) {
            missing += missing.empty() ? slot.name : std::string(", ") + slot.name;
        }
    }
    return missing;
}

// The entries of a folder, by name, without "." and "..".
std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

PluginLoader::PluginLoader(std::string folder, Log log) : m_folder(std::move(folder)), m_log(std::move(log)) {
    if (!m_log) {
        m_log = [](const std::string& line) { std::cerr << line << std::endl; };
    }
}

PluginLoader::~PluginLoader() { unloadAll(); }

void PluginLoader::refuse(const std::string& path, const std::string& why) {
    m_log("Pelorin: the plug-in " + path + " is not loaded: " + why);
}

void PluginLoader::loadAll(const std::function<void(QV_PLUGIN_MODULE*)>& accept) {
    unloadAll();
    std::string why;
    const std::string folder = realPath(m_folder, &why);
    if (folder.empty()) {
        return;  // no PlugIns folder: no plug-ins
    }
    for (const std::string& name : folderEntries(folder)) {
        const std::string path = m_folder + "/" + name + "/" + name + ".so";
        Plugin plugin{};
        if (!load(path, &plugin, &why)) {
            refuse(path, why);
            continue;
        }
        m_plugins.push_back(plugin);
        if (accept) {
            accept(plugin.module);
        }
    }
}

bool PluginLoader::load(const std::string& path, Plugin* plugin, std::string* why) {
    const std::string folder = realPath(m_folder, why);
    const std::string file = realPath(path, why);
    if (folder.empty() || file.empty()) {
        return false;
    }
    if (file.compare(0, folder.size() + 1, folder + "/") != 0) {
        *why = "it lies outside " + folder + " (at " + file + ")";
        return false;
    }
    struct stat info {};
    if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        *why = "it is not a regular file";
        return false;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        *why = "group or others may write it";
        return false;
    }
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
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
    std::string refusal;
    const std::string missing = missingSlots(*module);
    const char* own = module->getName != nullptr ? module->getName() : nullptr;
    const std::string moduleName = own != nullptr ? own : "";
    if (!missing.empty()) {
        refusal = "its module lacks " + missing;
    } else if (moduleName.empty()) {
        refusal = "its module has no name";
    } else {
        for (const Plugin& loaded : m_plugins) {
            if (loaded.name == moduleName) {
                refusal = "the name " + moduleName + " is taken by " + loaded.path;
                break;
            }
        }
    }
    if (!refusal.empty()) {
        deletePlugin(module);
        dlclose(handle);
        *why = refusal;
        return false;
    }
    *plugin = Plugin{file, moduleName, handle, module, deletePlugin};
    return true;
}

void PluginLoader::deleteModules() {
    for (auto it = m_plugins.rbegin(); it != m_plugins.rend(); ++it) {
        it->deletePlugin(it->module);
        m_handedBack.push_back(it->handle);
    }
    m_plugins.clear();
}

void PluginLoader::closeLibraries() {
    for (void* handle : m_handedBack) {
        dlclose(handle);
    }
    m_handedBack.clear();
}

void PluginLoader::unloadAll() {
    deleteModules();
    closeLibraries();
}
