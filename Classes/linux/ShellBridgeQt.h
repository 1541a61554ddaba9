// The window side's answers to the bridge functions: the handler tables the application
// controller installs while it runs (ShellBridge.h for the shell's own bridge, BridgeFunctions.h
// for the widget kit's tooltips and tracking areas, which go to the GL view).
#ifndef PELORIN_CLASSES_LINUX_SHELLBRIDGEQT_H
#define PELORIN_CLASSES_LINUX_SHELLBRIDGEQT_H

#include "BridgeFunctions.h"
#include "ShellBridge.h"

class AppController;

/// Every shell bridge function answered by the controller.
ShellHandlers makeShellHandlers(AppController& controller);
/// Tooltip rectangles and named tracking areas answered by the controller's GL view (nothing
/// while it has none).
BridgeHandlers makeBridgeHandlers(AppController& controller);

#endif  // PELORIN_CLASSES_LINUX_SHELLBRIDGEQT_H
