// A tool plug-in for the plug-in loader's tests, built in variants (FAKE_VARIANT):
//   1  a whole plug-in named FAKE_NAME; DeletePlugin appends "deleted <name>" to the file that
//      PELORIN_FAKE_PLUGIN_LOG names
//   2  no DeletePlugin
//   3  GetPlugin gives no module
//   4  the module lacks run
//   5  the module's name is empty
// Every variant appends "loaded <name>" to the file that PELORIN_FAKE_PLUGIN_LOADED names as soon
// as its code runs (a library constructor), so a test sees whether it was ever loaded. Its slots
// do nothing.
#include <cstdio>
#include <cstdlib>

#include "kestrum/PluginModule.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

static void* create(void* context, void*) { return context; }
static int destroy(void* instance) { return instance != nullptr ? 0 : -1; }
static int run(void* instance) { return instance != nullptr ? 0 : -1; }
static int stop(void* instance) { return instance != nullptr ? 0 : -1; }
static int undo(void* instance, struct myeventinfo* event) { return instance != nullptr && event != nullptr ? 0 : -1; }
static int isActive(void* instance) { return instance != nullptr; }
static const char* name(void) {
#if FAKE_VARIANT == 5
    return "";
#else
    return FAKE_NAME;
#endif
}
static const char* version(void) { return "1.0"; }
static const char* icon(void) { return ""; }
static int location(void) { return 1; }

static void appendLine(const char* variable, const char* what) {
    const char* log = std::getenv(variable);
    if (log == nullptr) return;
    FILE* file = std::fopen(log, "a");
    if (file != nullptr) {
        std::fprintf(file, "%s %s\n", what, FAKE_NAME);
        std::fclose(file);
    }
}

__attribute__((constructor)) static void announceLoaded(void) { appendLine("PELORIN_FAKE_PLUGIN_LOADED", "loaded"); }

static QV_PLUGIN_MODULE s_module = {create,  destroy,
#if FAKE_VARIANT == 4
                                    nullptr,
#else
                                    run,
#endif
                                    stop,    undo,    undo, undo, isActive, name, version, icon, icon, name, location};

EXPORT QV_PLUGIN_MODULE* GetPlugin(void) {
#if FAKE_VARIANT == 3
    return nullptr;
#else
    return &s_module;
#endif
}

#if FAKE_VARIANT != 2
EXPORT void DeletePlugin(QV_PLUGIN_MODULE* module) {
    if (module == &s_module) appendLine("PELORIN_FAKE_PLUGIN_LOG", "deleted");
}
#endif
