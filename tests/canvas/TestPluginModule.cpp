/*
 * Provides two in-process plug-in records, generated from one template, whose callbacks leave a
 * trace in a process-wide log. Create, destroy, run, stop, undo, redo and play each log themselves
 * before they act, even when the instance is null, so a test can check both the order and the
 * arguments. After run has marked an instance, undo, redo and play call back into the canvas
 * handle it was created with. DoAction and play share one drawing routine and one text format,
 * which is what lets a recorded event reproduce the same square.
 */
#include "TestPluginModule.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace test_plugin {

// Entries pile up across tests in one process, so a test that counts calls has to clear the log
// through this reference first.
std::vector<Call>& Log() {
    static std::vector<Call> log;
    return log;
}

std::vector<Call> CallsOf(const std::string& what) {
    std::vector<Call> out;
    for (const Call& c : Log())
        if (c.what == what) out.push_back(c);
    return out;
}

namespace {

// The event is copied because the pointer belongs to the caller. The instance is kept only as a
// pointer, which dangles after destroy and is then good for comparing, not for reading.
void Note(int module, const char* what, void* instance, const myeventinfo* event = nullptr) {
    Call call{module, what, static_cast<Instance*>(instance), myeventinfo()};
    if (event != nullptr) call.event = *event;
    Log().push_back(call);
}

// Draws the square an event describes; the import's result, -1 for a text it cannot read.
int Draw(CanvasHandle handle, const myeventinfo& ev) {
    int x = 0, y = 0, size = 0;
    unsigned colour = 0;
    // A size of zero or less is refused here, before the cast to size_t below could turn a
    // negative one into a huge allocation.
    if (std::sscanf(ev.FileName.c_str(), "%d#%d#%d#%u", &x, &y, &size, &colour) != 4 || size <= 0) return -1;
    std::vector<unsigned char> rgba(size_t(size) * size * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // The highest byte comes first: 0xFF000080 becomes the bytes 255, 0, 0, 128.
        rgba[i] = (unsigned char)(colour >> 24);
        rgba[i + 1] = (unsigned char)(colour >> 16);
        rgba[i + 2] = (unsigned char)(colour >> 8);
        rgba[i + 3] = (unsigned char)colour;
    }
    return ZPD_LayerPaint_ImportImageData(handle, int(ev.Para1), rgba.data(), size, size, x, y);
}

// The module number is a template argument because callbacks such as getName receive no argument
// that could tell the two modules apart.
template <int N>
struct Functions {
    static void* create(void* context, void* window) {
        Instance* instance = new Instance{N, context, window, false, false};
        Note(N, "create", instance);
        return instance;
    }
    static int destroy(void* instance) {
        Note(N, "destroy", instance);
        if (instance == nullptr) return -1;
        delete static_cast<Instance*>(instance);
        return 0;
    }
    static int run(void* instance) {
        Note(N, "run", instance);
        if (instance == nullptr) return -1;
        // Nothing resets ran. stop clears only active, so a stopped instance still undoes, redoes
        // and plays.
        static_cast<Instance*>(instance)->ran = true;
        static_cast<Instance*>(instance)->active = true;
        return 0;
    }
    static int stop(void* instance) {
        Note(N, "stop", instance);
        if (instance == nullptr) return -1;
        static_cast<Instance*>(instance)->active = false;
        return 0;
    }
    static int undo(void* instance, myeventinfo* event) {
        Note(N, "undo", instance, event);
        Instance* in = static_cast<Instance*>(instance);
        if (in == nullptr) return -1;
        if (in->ran) ZPD_UndoStroke(static_cast<CanvasHandle>(in->context));
        return 0;
    }
    static int redo(void* instance, myeventinfo* event) {
        Note(N, "redo", instance, event);
        Instance* in = static_cast<Instance*>(instance);
        if (in == nullptr) return -1;
        if (in->ran) ZPD_RedoStroke(static_cast<CanvasHandle>(in->context));
        return 0;
    }
    static int play(void* instance, myeventinfo* event) {
        Note(N, "play", instance, event);
        Instance* in = static_cast<Instance*>(instance);
        if (in == nullptr) return -1;
        if (!in->ran || event == nullptr || event->Para3 != 1.0f) return 0;
        CanvasHandle handle = static_cast<CanvasHandle>(in->context);
        Draw(handle, *event);
        ZPD_StartRefreshingActiveLayer(handle);
        ZPD_RecordEvent(handle, event);
        return 0;
    }
    static int isActive(void* instance) { return instance ? static_cast<Instance*>(instance)->active : 1; }
    static const char* getName() { return N == kShape ? "TestShape" : "TestOther"; }
    static const char* getVersion() { return "1.0"; }
    static const char* getIcon() { return "icon.png"; }
    static const char* getToolTip() { return getName(); }
    static int getRecommendedLocation() { return 1; }

    static QV_PLUGIN_MODULE* module() {
        static QV_PLUGIN_MODULE record = {
            create,   destroy, run,        stop,    undo,    redo,       play,
            isActive, getName, getVersion, getIcon, getIcon, getToolTip, getRecommendedLocation};
        return &record;
    }
};

}  // namespace

QV_PLUGIN_MODULE* Module(int which) {
    return which == kShape ? Functions<kShape>::module() : Functions<kOther>::module();
}

const char* Name(int which) { return Module(which)->getName(); }

int DoAction(CanvasHandle handle, int which, int layer, int x, int y, int size, unsigned colour) {
    myeventinfo ev;
    ev.EventClass = 90;
    ev.FileNameFrom = Name(which);
    ev.Para1 = float(layer);
    ev.Para3 = 1.0f;
    // The longest text is three 11-character integers, a 10-digit colour, three separators and the
    // NUL: 47 bytes.
    char text[96];
    std::snprintf(text, sizeof text, "%d#%d#%d#%u", x, y, size, colour);
    ev.FileName = text;
    const int result = Draw(handle, ev);
    ZPD_RecordEvent(handle, &ev);
    return result;
}

}  // namespace test_plugin
