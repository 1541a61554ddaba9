// The record a tool plug-in hands its host: fourteen function pointers with C calling
// convention in a fixed order, shared between separately built modules, so neither the order
// nor the signatures may change. The plug-in allocates and frees the record; it must outlive
// every registration on a canvas.
#ifndef KESTRUM_PLUGINMODULE_H
#define KESTRUM_PLUGINMODULE_H

// myeventinfo, the event record the undo, redo and play slots receive (C++ only).
#include "kestrum/store/EventInfo.h"

struct myeventinfo;

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QV_PLUGIN_MODULE {
    // A new instance; context is the canvas handle it works on.
    void* (*create)(void* context, void* parentWindow);
    // Frees the instance: 0, or -1 for null.
    int (*destroy)(void* instance);
    // The tool becomes active (shows its interface, takes input) or inactive.
    int (*run)(void* instance);
    int (*stop)(void* instance);
    // Reverse, repeat, or perform on a playback canvas, the action a class-90 event of this
    // plug-in records. The record lives only for the call.
    int (*undo)(void* instance, struct myeventinfo* event);
    int (*redo)(void* instance, struct myeventinfo* event);
    int (*play)(void* instance, struct myeventinfo* event);
    int (*isActive)(void* instance);
    // The plug-in's name: the key of every call by name and the FileNameFrom of its events.
    const char* (*getName)(void);
    const char* (*getVersion)(void);
    const char* (*getNormalIconPath)(void);
    const char* (*getSelectedIconPath)(void);
    const char* (*getToolTip)(void);
    int (*getRecommendedLocation)(void);
} QV_PLUGIN_MODULE;

#ifdef __cplusplus
}
#endif

#endif  // KESTRUM_PLUGINMODULE_H
