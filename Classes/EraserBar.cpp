// Stand-in of the EraserBar: what the workspace calls, until the real one is built.
#include "EraserBar.h"

#include "NodeFactory.h"

using namespace pel2d;

EraserBar* EraserBar::create() { return createAutoreleased<EraserBar>(); }

void EraserBar::setCurrentEraser() {}
