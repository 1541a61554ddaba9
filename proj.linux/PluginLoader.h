// The tool plug-ins of the application's PlugIns folder: each PlugIns/<Name>/<Name>.so that
// passes the checks is loaded, its module record taken from GetPlugin, and the pair (library
// handle, module) kept; unloading hands each kept module back to its own DeletePlugin and then
// closes the libraries, exactly the pairs that were loaded.
//
// A candidate is refused, with one line on standard error saying why, when its real path (links
// followed) lies outside the PlugIns folder, when it is not a regular file or group or others
// may write it, when it cannot be loaded, when it lacks GetPlugin or DeletePlugin, when
// GetPlugin gives no module or a module without the functions the host calls, and when its name
// is empty or already taken by a plug-in loaded before it.
#ifndef PELORIN_PROJ_LINUX_PLUGINLOADER_H
#define PELORIN_PROJ_LINUX_PLUGINLOADER_H

#include <functional>
#include <string>
#include <vector>

#include "kestrum/PluginModule.h"

class PluginLoader {
public:
    using DeleteFunction = void (*)(QV_PLUGIN_MODULE*);
    /// Where refusals go (one line each, no newline); standard error unless replaced.
    using Log = std::function<void(const std::string& line)>;

    struct Plugin {
        std::string path;  // the real path of the library
        std::string name;  // the module's getName()
        void* handle;
        QV_PLUGIN_MODULE* module;
        DeleteFunction deletePlugin;
    };

    explicit PluginLoader(std::string folder, Log log = Log());
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    /// Loads every plug-in of the folder, in the order of their names; each kept module is
    /// handed to accept as it is loaded. Plug-ins loaded before are unloaded first.
    void loadAll(const std::function<void(QV_PLUGIN_MODULE*)>& accept);
    /// Hands every kept module back to its plug-in (the library stays loaded: closeLibraries).
    void deleteModules();
    /// Closes the libraries whose modules were handed back. Nothing of a plug-in's code may run
    /// afterwards: its objects must be gone.
    void closeLibraries();
    /// deleteModules, then closeLibraries.
    void unloadAll();

    const std::vector<Plugin>& plugins() const { return m_plugins; }
    const std::string& folder() const { return m_folder; }

private:
    // the plug-in at path, or a refusal (the reason in why)
    bool load(const std::string& path, Plugin* plugin, std::string* why);
    void refuse(const std::string& path, const std::string& why);

    std::string m_folder;
    Log m_log;
    std::vector<Plugin> m_plugins;    // in load order
    std::vector<void*> m_handedBack;  // libraries whose modules went back, still open
};

#endif  // PELORIN_PROJ_LINUX_PLUGINLOADER_H
