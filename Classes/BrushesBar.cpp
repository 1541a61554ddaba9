// Stand-in of the BrushesBar: what the workspace calls, until the real one is built.
#include "BrushesBar.h"

#include "NodeFactory.h"

using namespace pel2d;

BrushesBar* BrushesBar::create() { return createAutoreleased<BrushesBar>(); }

void BrushesBar::setCurrentBrush() {}
void BrushesBar::refreshBrushes() {}
