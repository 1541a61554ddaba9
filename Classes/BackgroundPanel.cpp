// Stand-in of the BackgroundPanel: what the workspace calls, until the real one is built.
#include "BackgroundPanel.h"

#include "NodeFactory.h"

using namespace pel2d;

BackgroundPanel* BackgroundPanel::create() { return createAutoreleased<BackgroundPanel>(); }

void BackgroundPanel::setZoomRatio(float) {}
void BackgroundPanel::scrollWheel(float, float) {}
