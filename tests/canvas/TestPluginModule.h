// A small tool plug-in for the canvas tests, built the way a real one is: a module record of
// fourteen functions whose instances keep their canvas handle. Every call it receives is
// written to a log. Its action draws a filled square into a layer through the ordinary import
// export and records a class-90 event describing it; its play draws the square again from the
// event and records the event again; its undo and redo undo and redo the import on its canvas,
// once the instance has run.
#pragma once

#include <string>
#include <vector>

#include "kestrum/store/Database.h"
#include "kestrum/kestrum.h"

namespace test_plugin {

// Two modules with their own names, so that calls by name can be told apart.
constexpr int kShape = 0;
constexpr int kOther = 1;

struct Instance {
    int module;
    void* context;
    void* window;
    bool ran;
    bool active;
};

struct Call {
    int module;
    std::string what;  // "create", "destroy", "run", "stop", "undo", "redo", "play"
    Instance* instance;
    myeventinfo event;  // for undo, redo and play
};

std::vector<Call>& Log();
// The calls of one kind, in order.
std::vector<Call> CallsOf(const std::string& what);

QV_PLUGIN_MODULE* Module(int which);
const char* Name(int which);

// The plug-in's action on its canvas: a size x size square of the colour 0xRRGGBBAA
// (premultiplied) with its top left at (x, y) in layer, then its class-90 event: Para1 the
// layer, Para3 the kind (always 1, a rectangle), FileName "x#y#size#colour". The import's
// result.
int DoAction(CanvasHandle handle, int which, int layer, int x, int y, int size, unsigned colour);

}  // namespace test_plugin
