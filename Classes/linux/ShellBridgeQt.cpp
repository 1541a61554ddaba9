// The handler tables of the bridge functions, answered by the application controller and its GL
// view.
#include "ShellBridgeQt.h"

#include <QRectF>
#include <QString>

#include "AppController.h"
#include "CIEAGLView.h"

// Builds two tables of lambdas that pass bridge calls on to the application controller. Each
// lambda holds only the controller's address, so the controller must outlive the tables wherever
// they are installed. The shell table calls the controller directly, while the widget table asks
// it for the GL view at each call, so a view that appears or goes later is taken into account.
ShellHandlers makeShellHandlers(AppController& controller) {
    AppController* c = &controller;
    ShellHandlers handlers;
    handlers.closePanel = [c](int panel) {
        switch (panel) {
        case kShellPanelTool:
            c->closeToolPanel();
            break;
        case kShellPanelColor:
            c->closeColorPanel();
            break;
        case kShellPanelLayer:
            c->closeLayerPanel();
            break;
        // A panel number outside these three is ignored.
        default:
            break;
        }
    };
    handlers.setPelorState = [c](const char* mode) { c->setPelorState(mode); };
    handlers.importBackgroundImage = [c] { c->importBackgroundImage(); };
    handlers.clearLayer = [c] { c->clearLayer(); };
    handlers.setWindowTitle = [c](const char* title) { c->setWindowTitle(title); };
    handlers.alertApplyTransform = [c] { c->alertIsApplyTransform(); };
    // nothing observes showProperty
    handlers.loadPlugins = [c] { c->loadPlugins(); };
    handlers.unloadPlugins = [c] { c->unloadPlugins(); };
    handlers.exitFromPlayState = [c] { c->exitFromPlayState(); };
    // The one shell entry that returns something: the controller's answer goes straight back to
    // the bridge's caller.
    handlers.askToSaveBeforeReplayEdit = [c] { return c->askToSaveBeforeReplayEdit(); };
    handlers.documentCannotBeSaved = [c](const char* reason) { c->documentCannotBeSaved(reason); };
    handlers.documentDamaged = [c](const char* what) { c->documentDamaged(what); };
    return handlers;
}

BridgeHandlers makeBridgeHandlers(AppController& controller) {
    AppController* c = &controller;
    BridgeHandlers handlers;
    handlers.refreshToolTipArea = [c](int id, int enable, float x, float y, float width, float height,
                                      const char* text) {
        if (CIEAGLView* view = c->glView()) {
            // The view takes the rectangle first and the id third, unlike the bridge; any enable
            // other than 0 counts as on.
            view->refreshTooltipArea(QRectF(x, y, width, height), text, id, enable != 0);
        }
    };
    handlers.addMouseTrackingArea = [c](const char* key, float x, float y, float width, float height) {
        if (CIEAGLView* view = c->glView()) {
            // fromUtf8 makes a string of its own, so the view never holds the caller's key
            // pointer.
            view->addTrackingArea(QRectF(x, y, width, height), QString::fromUtf8(key));
        }
    };
    handlers.removeMouseTrackingArea = [c](const char* key) {
        if (CIEAGLView* view = c->glView()) {
            view->removeTrackingAreaForKey(QString::fromUtf8(key));
        }
    };
    return handlers;
}
