// The replay view: a full-window layer over the canvas that replays the working document event
// by event on a playback canvas and lets the user continue painting from any event.
// (A stand-in until the replay is built.)
#ifndef PELORIN_CLASSES_PLAYVIEW_H
#define PELORIN_CLASSES_PLAYVIEW_H

#include <string>

#include "kestrum/kestrum.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

class PlayView : public pel2d::CCLayer {
public:
    /// The replay of the document at documentPath, whose painting lies in (x, y, w, h).
    PlayView(const char* documentPath, int x, int y, int w, int h);
    virtual ~PlayView();

    /// The document and view rectangle to continue painting from; false when there is none.
    bool playEdit(std::string* path, ZP_RECT* rect);
    /// Stops and unregisters the plug-ins on the playback canvas.
    void unRegistPlugin();
};

#endif  // PELORIN_CLASSES_PLAYVIEW_H
