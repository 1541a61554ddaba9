// The shape tool's module record and its fourteen slots, each a thin call into the instance.
#include "DrawGraphicModule.h"

#include <string>

#include "DrawGraphicResources.h"
#include "PelorinPluginDrawGraphic.h"
#include "ShapeEvent.h"

namespace {

constexpr const char kVersion[] = "1.0";
constexpr const char kNormalIcon[] = "normalIcon.png";
constexpr const char kSelectedIcon[] = "selectedIcon.png";
// The place in the host's tool palette the plug-in asks for.
constexpr int kRecommendedLocation = 1;

// kSlotDone says only that the call reached the instance; the slots report nothing about what the
// instance then did.
enum SlotResult { kSlotDone = 0, kSlotNoInstance = -1 };

// Shared by the whole module and read once for each instance, in createPluginDrawGraphic.
DrawGraphicMainViewFactory g_mainViewFactory = nullptr;

// The cast is unchecked, so the pointer must be one that createPluginDrawGraphic returned and that
// has not yet been destroyed.
PelorinPluginDrawGraphic* Instance(void* instance) { return static_cast<PelorinPluginDrawGraphic*>(instance); }

// A path that lives as long as the module; null when the file is missing.
const char* PathOrNull(const std::string& path) { return path.empty() ? nullptr : path.c_str(); }

}  // namespace

extern "C" {

// The context and parent window are set before the pointer is handed out, so both are in place by
// the first run. The caller owns the instance and ends it with destoryPluginDrawGraphic.
void* createPluginDrawGraphic(void* context, void* parentWindow) {
    PelorinPluginDrawGraphic* instance = new PelorinPluginDrawGraphic(g_mainViewFactory);
    instance->setQVContext(context);
    instance->setParentWindow(parentWindow);
    return instance;
}

int destoryPluginDrawGraphic(void* instance) {
    if (instance == nullptr) return kSlotNoInstance;
    delete Instance(instance);
    return kSlotDone;
}

int runPluginDrawGraphic(void* instance) {
    if (instance == nullptr) return kSlotNoInstance;
    Instance(instance)->run();
    return kSlotDone;
}

int stopPluginDrawGraphic(void* instance) {
    if (instance == nullptr) return kSlotNoInstance;
    Instance(instance)->stop();
    return kSlotDone;
}

// Only the instance is tested here; the event goes on as given, null included, as it does in redo
// and play.
int undoPluginDrawGraphic(void* instance, myeventinfo* event) {
    if (instance == nullptr) return kSlotNoInstance;
    Instance(instance)->undo(event);
    return kSlotDone;
}

int redoPluginDrawGraphic(void* instance, myeventinfo* event) {
    if (instance == nullptr) return kSlotNoInstance;
    Instance(instance)->redo(event);
    return kSlotDone;
}

int playPluginDrawGraphic(void* instance, myeventinfo* event) {
    if (instance == nullptr) return kSlotNoInstance;
    Instance(instance)->play(event);
    return kSlotDone;
}

// The || binds tighter than the ?:, so a null instance gives 1 without isActive being called on
// it.
int isActivePluginDrawGraphic(void* instance) { return instance == nullptr || Instance(instance)->isActive() ? 1 : 0; }

const char* getNameDrawGraphic(void) { return kDrawGraphicName; }

// Points at a constant inside the module: not for the caller to free, and gone once the module is
// unloaded.
const char* getVersionDrawGraphic(void) { return kVersion; }

// The static string is filled on the first call and keeps the returned pointer valid afterwards. A
// file missing at that moment stays null on later calls, even if it appears in the meantime.
const char* getNormalIconPathDrawGraphic(void) {
    static const std::string path = DrawGraphicResourcePath(kNormalIcon);
    return PathOrNull(path);
}

const char* getSelectedIconPathDrawGraphic(void) {
    static const std::string path = DrawGraphicResourcePath(kSelectedIcon);
    return PathOrNull(path);
}

const char* getToolTipDrawGraphic(void) { return kDrawGraphicName; }

int getRecommendedLocationDrawGraphic(void) { return kRecommendedLocation; }

}  // extern "C"

// The slots are filled by position, so this order must match the fields of QV_PLUGIN_MODULE.
// Neighbours such as run and stop, or undo and redo, have the same signature, and the compiler
// would accept them swapped.
QV_PLUGIN_MODULE* NewDrawGraphicModule() {
    return new QV_PLUGIN_MODULE{createPluginDrawGraphic,      destoryPluginDrawGraphic,
                                runPluginDrawGraphic,         stopPluginDrawGraphic,
                                undoPluginDrawGraphic,        redoPluginDrawGraphic,
                                playPluginDrawGraphic,        isActivePluginDrawGraphic,
                                getNameDrawGraphic,           getVersionDrawGraphic,
                                getNormalIconPathDrawGraphic, getSelectedIconPathDrawGraphic,
                                getToolTipDrawGraphic,        getRecommendedLocationDrawGraphic};
}

// Frees the record alone; instances made through it are destroyed separately.
void DeleteDrawGraphicModule(QV_PLUGIN_MODULE* module) { delete module; }

void SetDrawGraphicMainViewFactory(DrawGraphicMainViewFactory factory) { g_mainViewFactory = factory; }
