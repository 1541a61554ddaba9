// Stand-in of the LayerPosBar: what the workspace calls, until the real one is built.
#include "LayerPosBar.h"

#include "NodeFactory.h"

using namespace pel2d;

LayerPosBar* LayerPosBar::create() { return createAutoreleased<LayerPosBar>(); }

void LayerPosBar::refreshLayerAlpha(CCObject*) {}
