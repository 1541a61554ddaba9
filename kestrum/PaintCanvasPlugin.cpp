// The plug-in registry of a canvas: one instance per registered module, made with the canvas
// handle as context; calls by the module's name; class-90 events handed back to the module that
// recorded them when they are undone, redone or replayed.
//
// A module's functions may call back into the library (a plug-in's undo undoes the pixel import
// before its event), so nothing here keeps an iterator or a reference into the map across a
// call into a module: the entry is looked up, copied, and the map is consulted afresh next time.
#include <cstring>

#include "kestrum/PaintCanvas.h"

int CPaintCanvas::RegisterPlugin(QV_PLUGIN_MODULE* module, void* context, void* parentWindow) {
    if (module == nullptr || module->create == nullptr) return 0;
    void* instance = module->create(context, parentWindow);
    m_mapPlugins[module] = instance;
    return 0;
}

QV_PLUGIN_MODULE* CPaintCanvas::GetPluginModuleFromPluginName(std::string name) {
    for (const auto& entry : m_mapPlugins) {
        QV_PLUGIN_MODULE* module = entry.first;
        if (module->getName == nullptr) continue;
        const char* own = module->getName();
        if (own == nullptr) continue;
        const size_t length = std::strlen(own);
        if (length == name.size() && std::memcmp(own, name.data(), length) == 0) return module;
    }
    return nullptr;
}

int CPaintCanvas::RunPlugin(std::string name) {
    QV_PLUGIN_MODULE* module = GetPluginModuleFromPluginName(name);
    if (module != nullptr && module->run != nullptr) module->run(m_mapPlugins[module]);
    return 0;
}

int CPaintCanvas::StopPlugin(std::string name) {
    QV_PLUGIN_MODULE* module = GetPluginModuleFromPluginName(name);
    if (module != nullptr && module->stop != nullptr) module->stop(m_mapPlugins[module]);
    return 0;
}

int CPaintCanvas::UnregisterPlugin(std::string name) {
    QV_PLUGIN_MODULE* module = GetPluginModuleFromPluginName(name);
    if (module == nullptr) return 0;
    // Forgotten before it is destroyed: whatever the module's destroy calls back into can no
    // longer reach the instance that is going away.
    void* instance = m_mapPlugins[module];
    m_mapPlugins.erase(module);
    if (module->destroy != nullptr) module->destroy(instance);
    return 0;
}

namespace {

enum PluginHandBack { kPluginUndo, kPluginRedo, kPluginPlay };

}  // namespace

static int HandBack(CPaintCanvas* canvas, std::map<QV_PLUGIN_MODULE*, void*>& plugins, const myeventinfo& ev,
                    int which) {
    QV_PLUGIN_MODULE* module = canvas->GetPluginModuleFromPluginName(DecodeEvent<PluginEventInfo>(ev).pluginName);
    if (module == nullptr) return 0;
    int (*fn)(void*, myeventinfo*) = which == kPluginUndo   ? module->undo
                                     : which == kPluginRedo ? module->redo
                                                            : module->play;
    if (fn == nullptr) return 0;
    // The module gets its own copy, valid for the call only.
    myeventinfo copy = ev;
    fn(plugins[module], &copy);
    return 0;
}

int CPaintCanvas::UndoPluginEvent(const myeventinfo& ev) { return HandBack(this, m_mapPlugins, ev, kPluginUndo); }

int CPaintCanvas::RedoPluginEvent(const myeventinfo& ev) { return HandBack(this, m_mapPlugins, ev, kPluginRedo); }

int CPaintCanvas::PlayPluginEvent(const myeventinfo& ev) { return HandBack(this, m_mapPlugins, ev, kPluginPlay); }
