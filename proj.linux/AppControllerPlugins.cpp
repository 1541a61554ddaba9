// The application controller: the tool plug-ins of the PlugIns folder, loaded when the workspace
// asks (its delayed set-up) and handed back when the workspace goes. Each kept module goes to the
// workspace with the window as the plug-ins' parent window (a QWidget*: the QMainWindow, whose
// central widget is the GL view).
#include <QWidget>

#include "AppController.h"
#include "AppDelegate.h"
#include "ApplicationFolders.h"
#include "MainWindow.h"

void AppController::loadPlugins() {
    if (m_pAppDelegate == nullptr) {
        return;
    }
    if (m_pPluginLoader == nullptr) {
        m_pPluginLoader = std::make_unique<PluginLoader>(applicationPluginFolder(), m_pluginLog);
    }
    QWidget* parentWindow = m_pWindow.get();
    m_pPluginLoader->loadAll([this, parentWindow](QV_PLUGIN_MODULE* module) {
        m_pAppDelegate->loadPlugin(module, static_cast<void*>(parentWindow));
    });
}

void AppController::unloadPlugins() {
    // The modules go back now; the libraries close at the end of the shutdown, once nothing of
    // theirs (a view deleted later) can run.
    if (m_pPluginLoader != nullptr) {
        m_pPluginLoader->deleteModules();
    }
}
