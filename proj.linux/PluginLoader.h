// The tool plug-ins of the application's PlugIns folder: each PlugIns/<Name>/<Name>.so that
// passes the checks is loaded, its module record taken from GetPlugin, and the pair (library
// handle, module) kept; unloading hands each kept module back to its own DeletePlugin and then
// closes the libraries, exactly the pairs that were loaded.
//
// No one but the user may be able to change what is loaded: every folder from "/" down to the
// PlugIns folder, each plug-in's folder and its library must belong to the user or to root and be
// writable by no one else (a folder above PlugIns may be sticky instead, as /tmp is). The checks
// are made on descriptors opened one name at a time without following links, and the library is
// loaded through the descriptor that was checked, so the checked file is the loaded one.
//
// A candidate is refused, with one line saying why (standard error unless a log is given), when
// it is a link or lies in a folder that is one, when it or its folder fails the checks above, when
// it is not a regular file, when it cannot be loaded, when it lacks GetPlugin or DeletePlugin,
// when GetPlugin gives no module or a module without the functions the host calls, and when its
// name is empty. A name that two plug-ins claim is taken by neither: both are refused, each with
// a line. When the PlugIns folder itself or a folder above it fails the checks, nothing is loaded
// and one line says so.
#ifndef PELORIN_PROJ_LINUX_PLUGINLOADER_H
#define PELORIN_PROJ_LINUX_PLUGINLOADER_H

#include <functional>
#include <string>
#include <vector>

#include "TrustedFiles.h"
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
        UniqueFd file;  // the checked library, open while it is loaded
    };

    explicit PluginLoader(std::string folder, Log log = Log());
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    /// Loads every plug-in of the folder, in the order of their names; each kept module is
    /// handed to accept, in that order, once all were loaded. Plug-ins loaded before are
    /// unloaded first.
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
    struct Loaded {
        void* handle;
        UniqueFd file;
    };

    // the plug-in called name in the folder open at plugins (realFolder), or a refusal
    bool load(int plugins, const std::string& realFolder, const std::string& name, Plugin* plugin, std::string* why);
    // the same refusal for an entry that is a link, saying where it leads
    std::string linkRefusal(const std::string& realFolder, const std::string& entry) const;
    void refuse(const std::string& path, const std::string& why);
    // hands the module back and closes the library of a plug-in that is not kept
    static void discard(Plugin& plugin);

    std::string m_folder;
    Log m_log;
    std::vector<Plugin> m_plugins;     // in load order
    std::vector<Loaded> m_handedBack;  // libraries whose modules went back, still open
};

#endif  // PELORIN_PROJ_LINUX_PLUGINLOADER_H
