// Stand-in of the PlayBar: what the workspace calls, until the real one is built.
#include "PlayBar.h"

#include "NodeFactory.h"

using namespace pel2d;

PlayBar* PlayBar::create() { return createAutoreleased<PlayBar>(); }

void PlayBar::reset() {}
