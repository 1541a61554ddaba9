// A tool plug-in for the plug-in loader's tests, built in variants (FAKE_VARIANT):
//   1  a whole plug-in named FAKE_NAME; DeletePlugin appends "deleted <name>" to the file that
//      PELORIN_FAKE_PLUGIN_LOG names
//   2  no DeletePlugin
//   3  GetPlugin gives no module
//   4  the module lacks run
//   5  the module's name is empty
// Its slots do nothing.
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
    const char* log = std::getenv("PELORIN_FAKE_PLUGIN_LOG");
    if (log != nullptr && module == &s_module) {
        FILE* file = std::fopen(log, "a");
        if (file != nullptr) {
            std::fprintf(file, "deleted %s\n", FAKE_NAME);
            std::fclose(file);
        }
    }
}
#endif
