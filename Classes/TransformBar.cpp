// Stand-in of the TransformBar: what the workspace calls, until the real one is built.
#include "TransformBar.h"

#include "NodeFactory.h"

using namespace pel2d;

TransformBar* TransformBar::create() { return createAutoreleased<TransformBar>(); }

void TransformBar::setUIValue(CCObject*) {}
