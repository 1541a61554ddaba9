// The handler table behind the shell's bridge functions.
#include "ShellBridge.h"

#include <utility>

namespace {

// The table is built on the first call, so a bridge function may be used even while other static
// objects are being initialised.
ShellHandlers& installed() {
    static ShellHandlers handlers;
    return handlers;
}

// Calls the installed handler through a copy, so that a handler may replace the table while it
// runs.
template <typename Member, typename... Args>
void call(Member member, Args&&... args) {
    // A handler that is not set makes the call do nothing.
    auto handler = installed().*member;
    if (handler) {
        handler(std::forward<Args>(args)...);
    }
}

// Spares handlers a null check: they receive an empty text instead.
const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// After the swap the parameter holds the former table, so the caller can keep it and install it
// again later.
ShellHandlers setShellHandlers(ShellHandlers handlers) {
    std::swap(installed(), handlers);
    return handlers;
}

void closePanel(int panel) {
    // Other panel numbers are dropped here and never reach the handler.
    if (panel == kShellPanelTool || panel == kShellPanelColor || panel == kShellPanelLayer) {
        call(&ShellHandlers::closePanel, panel);
    }
}

void setPelorState(const char* modeName) { call(&ShellHandlers::setPelorState, orEmpty(modeName)); }
void importBackgroundImage() { call(&ShellHandlers::importBackgroundImage); }
void clearLayer() { call(&ShellHandlers::clearLayer); }
void setWindowTitle(const char* title) { call(&ShellHandlers::setWindowTitle, orEmpty(title)); }
void alertApplyTransform() { call(&ShellHandlers::alertApplyTransform); }
void showProperty(bool show) { call(&ShellHandlers::showProperty, show); }
void loadPlugins() { call(&ShellHandlers::loadPlugins); }
void unloadPlugins() { call(&ShellHandlers::unloadPlugins); }
void exitFromPlayState() { call(&ShellHandlers::exitFromPlayState); }
bool askToSaveBeforeReplayEdit() {
    // Copied for the same reason as in call(), which cannot be used here because it returns
    // nothing. With no handler set the answer is false, the same as a refusal.
    auto handler = installed().askToSaveBeforeReplayEdit;
    return handler && handler();
}
void documentCannotBeSaved(const char* reason) { call(&ShellHandlers::documentCannotBeSaved, orEmpty(reason)); }
void documentDamaged(const char* what) { call(&ShellHandlers::documentDamaged, orEmpty(what)); }
