// The transition scene's type (its transitions are built on it).
#include "CCTransition.h"

NS_CC_BEGIN

CCTransitionScene::CCTransitionScene()
{
}

CCTransitionScene::~CCTransitionScene()
{
}

NS_CC_END
