// Questions about event kinds that the queue asks.
#include "CCPlatformEvent.h"

// Picks out the event kinds that the dispatcher's full queue may overwrite or drop, so no press,
// release or key kind belongs here.
NS_CC_BEGIN

bool ccEventIsPointerMove(CCEventKind kind) {
    switch (kind) {
    case CCEventKind::MouseMoved:
    case CCEventKind::LeftMouseDragged:
    case CCEventKind::RightMouseDragged:
    case CCEventKind::OtherMouseDragged:
    case CCEventKind::TabletPoint:
    case CCEventKind::TouchesMoved:
        return true;
    default:
        return false;
    }
}

NS_CC_END
