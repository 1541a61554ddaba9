#ifndef PEL2D_CCDISPLAYCHANGES_H
#define PEL2D_CCDISPLAYCHANGES_H

// Whether the next frame would differ from the last one drawn. The engine's drawable state
// notes every change where it happens (node properties, children, colours, textures, grids,
// the window's size, input reaching the engine); pictures the engine does not keep itself (a
// node that draws what a library holds) answer as display sources when asked. With unchanged
// frames skipped, the director draws a frame only when something changed since the last drawn
// one and the window can show it; the frame timer, the scheduler and every frame count go on
// as before.

#include <vector>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// A picture drawn in a frame that the engine does not keep itself.
class CC_DLL CCDisplaySource {
public:
    /// Whether drawing the source now would give other pixels than its last draw gave. Asked
    /// on the main thread between the scheduler step and the visit; it must not change what
    /// the source shows.
    virtual bool displayChanged() = 0;

protected:
    ~CCDisplaySource() {}
};

class CC_DLL CCDisplayChanges {
public:
    /// What the next frame shows differs from the last frame drawn. Cheap; main thread.
    static void setNeedsDisplay();
    static bool needsDisplay();

    /// Unchanged frames are skipped (off until the application turns it on; a new director
    /// turns it off).
    static void setSkipsUnchangedFrames(bool skip);
    static bool skipsUnchangedFrames();
    /// Whether a frame drawn now would be seen; the platform keeps it (false while the window
    /// is unmapped, minimised or covered). What needs display meanwhile stays due.
    static void setShowing(bool showing);
    static bool isShowing();

    /// Sources asked before an unchanged frame is skipped; not retained. A source removes
    /// itself before it goes.
    static void addSource(CCDisplaySource* source);
    static void removeSource(CCDisplaySource* source);

    /// The director's question before a frame: draw it? True whenever frames are not skipped.
    /// pending says that the director has changes of its own (a scene to switch to, the
    /// statistics).
    static bool frameIsDue(bool pending);
    /// The director drew a frame: what changes from now on is for the next one.
    static void frameDrawn();
    /// Frames drawn (cleared, visited and presented) in this process.
    static unsigned long long drawnFrames();
};

NS_CC_END

#endif  // PEL2D_CCDISPLAYCHANGES_H
