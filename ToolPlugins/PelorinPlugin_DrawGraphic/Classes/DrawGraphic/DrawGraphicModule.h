// The shape tool's module record: the fourteen functions through which the library and the
// host drive the plug-in (create, destroy, run, stop, undo, redo, play, isActive, getName,
// getVersion, the two icon paths, getToolTip, getRecommendedLocation).
#pragma once

#include "DrawGraphicMainViewBase.h"
#include "kestrum/kestrum.h"

// A new record with the fourteen slots filled; DeleteDrawGraphicModule frees it (null is
// ignored). Every call gives a record of its own.
QV_PLUGIN_MODULE* NewDrawGraphicModule();
void DeleteDrawGraphicModule(QV_PLUGIN_MODULE* module);

// The factory of the main view that instances created from now on build on their first run;
// null (the default) for none.
void SetDrawGraphicMainViewFactory(DrawGraphicMainViewFactory factory);

// The slots. Instance slots given a null instance return -1 (isActive returns 1); the icon paths
// are null when the module's resources are missing.
extern "C" {
void* createPluginDrawGraphic(void* context, void* parentWindow);
int destoryPluginDrawGraphic(void* instance);
int runPluginDrawGraphic(void* instance);
int stopPluginDrawGraphic(void* instance);
int undoPluginDrawGraphic(void* instance, myeventinfo* event);
int redoPluginDrawGraphic(void* instance, myeventinfo* event);
int playPluginDrawGraphic(void* instance, myeventinfo* event);
int isActivePluginDrawGraphic(void* instance);
const char* getNameDrawGraphic(void);
const char* getVersionDrawGraphic(void);
const char* getNormalIconPathDrawGraphic(void);
const char* getSelectedIconPathDrawGraphic(void);
const char* getToolTipDrawGraphic(void);
int getRecommendedLocationDrawGraphic(void);
}
