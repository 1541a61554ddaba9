#ifndef PEL2D_CCTRANSITION_H
#define PEL2D_CCTRANSITION_H

// The scene that moves between two scenes. The director recognises it in its scene switch: it
// makes the outgoing and incoming scenes' exit and enter calls itself.

#include "CCScene.h"

NS_CC_BEGIN

class CC_DLL CCTransitionScene : public CCScene
{
public:
    CCTransitionScene();
    virtual ~CCTransitionScene();
};

NS_CC_END

#endif // PEL2D_CCTRANSITION_H
