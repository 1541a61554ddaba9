// The names of the application modes.
#include "PelorState.h"

#include <cstring>

namespace {

struct ModeName {
    int mode;
    const char* name;
};

// In the order the shell compares them.
constexpr ModeName kModeNames[] = {
    {kPelorStatePlugin, "kPelorStatePlugin"},
    {kPelorStateLayerPos, "kPelorStateLayerPos"},
    {kPelorStateTransform, "kPelorStateTransform"},
    {kPelorStateDraw, "kPelorStateDraw"},
    {kPelorStateEraser, "kPelorStateEraser"},
    {kPelorStateText, "kPelorStateText"},
    {kPelorStateCanvasZoom, "kPelorStateCanvasZoom"},
    {kPelorStateLayerZoom, "kPelorStateLayerZoom"},
    {kPelorStatePickColor, "kPelorStatePickColor"},
    {kPelorStateImage, "kPelorStateImage"},
    {kPelorStatePlay, "kPelorStatePlay"},
};

}  // namespace

const char* pelorStateName(int mode) {
    for (const ModeName& entry : kModeNames) {
        if (entry.mode == mode) {
            return entry.name;
        }
    }
    return nullptr;
}

int pelorStateFromName(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    for (const ModeName& entry : kModeNames) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.mode;
        }
    }
    return -1;
}
