// The shape tool's instance on one canvas: made when the module is registered with the canvas,
// driven through the module's slots, destroyed when the module is unregistered.
//
// Undo, redo and replay of the tool's shape events need no view: a shape event marks the
// import just before it in the log, so undoing or redoing the marker goes on to the neighbouring
// action through the library, and replaying it records it again.
#pragma once

#include <memory>
#include <thread>

#include "DrawGraphicMainViewBase.h"

struct myeventinfo;

class PelorinPluginDrawGraphic {
public:
    // factory builds the main view on the first run; null leaves the instance without one.
    explicit PelorinPluginDrawGraphic(DrawGraphicMainViewFactory factory);
    PelorinPluginDrawGraphic(const PelorinPluginDrawGraphic&) = delete;
    PelorinPluginDrawGraphic& operator=(const PelorinPluginDrawGraphic&) = delete;

    void setQVContext(void* context);
    void setParentWindow(void* window);
    void* getQVContext() const { return m_QVContext; }
    void* getParentWindow() const { return m_parentWindow; }

    // True between run and stop.
    bool isActive() const { return m_bActive; }
    // The tool becomes active; the first run builds the main view, later runs show it again.
    void run();
    // The tool becomes inactive and its main view (when built) is hidden.
    void stop();

    // A shape event handed back by the library while it undoes or redoes it: the library
    // carries on to the neighbouring action (ZPD_UndoStroke, ZPD_RedoStroke on the canvas).
    void undo(myeventinfo* event);
    void redo(myeventinfo* event);
    // A shape event met by a playback canvas: replayed through the main view when it is built
    // (its shape view of the event's kind), directly otherwise.
    void play(myeventinfo* event);

    DrawGraphicMainViewBase* getMainView() const { return m_pluginMainView.get(); }

private:
    // Every call comes on the thread that made the instance, the host's main thread.
    void CheckThread() const;

    void* m_QVContext = nullptr;
    void* m_parentWindow = nullptr;
    bool m_bActive = false;
    DrawGraphicMainViewFactory m_factory;
    std::unique_ptr<DrawGraphicMainViewBase> m_pluginMainView;
    std::thread::id m_owner;
};
