// The scene: a node of the window's size.
#include "CCScene.h"

#include "CCDirector.h"
#include "support/CCPointExtension.h"

// Sizes a root node to the director's window when init runs, and fails without a director.
NS_CC_BEGIN

CCScene::CCScene() {
    // Position (0, 0) now places the bottom left corner, while scaling and rotation still turn
    // about the centre.
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(ccp(0.5f, 0.5f));
}

CCScene::~CCScene() {}

bool CCScene::init() {
    CCDirector* pDirector = CCDirector::sharedDirector();
    if (pDirector == NULL) {
        return false;
    }
    setContentSize(pDirector->getWinSize());
    return true;
}

CCScene* CCScene::create() {
    CCScene* pRet = new CCScene();
    if (pRet->init()) {
        pRet->autorelease();
        return pRet;
    }
    CC_SAFE_DELETE(pRet);
    return NULL;
}

NS_CC_END
