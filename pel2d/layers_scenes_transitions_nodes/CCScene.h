#ifndef PEL2D_CCSCENE_H
#define PEL2D_CCSCENE_H

// The root of a displayed tree: a plain node of the window's size, centred on its anchor.

#include "base_nodes/CCNode.h"

NS_CC_BEGIN

class CC_DLL CCScene : public CCNode {
public:
    CCScene();
    virtual ~CCScene();
    /// Content size = the director's window size at this moment.
    bool init();

    static CCScene* create(void);
};

NS_CC_END

#endif  // PEL2D_CCSCENE_H
