// The handler table behind the bridge functions.
#include "BridgeFunctions.h"

#include <utility>

namespace {

BridgeHandlers& installed() {
    static BridgeHandlers handlers;
    return handlers;
}

}  // namespace

BridgeHandlers setBridgeHandlers(BridgeHandlers handlers) {
    std::swap(installed(), handlers);
    return handlers;
}

void refreshToolTipArea(int nID, int enable, float x, float y, float width, float height, const char* text) {
    // A copy, so that a handler may replace the table while it runs.
    auto handler = installed().refreshToolTipArea;
    if (handler) {
        handler(nID, enable, x, y, width, height, text != nullptr ? text : "");
    }
}

void addMouseTrackingArea(const char* key, float x, float y, float width, float height) {
    auto handler = installed().addMouseTrackingArea;
    if (handler && key != nullptr) {
        handler(key, x, y, width, height);
    }
}

void removeMouseTrackingArea(const char* key) {
    auto handler = installed().removeMouseTrackingArea;
    if (handler && key != nullptr) {
        handler(key);
    }
}
