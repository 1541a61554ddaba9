// Stand-in of the AddBrushPanel: what the workspace calls, until the real one is built.
#include "AddBrushPanel.h"

#include "NodeFactory.h"

using namespace pel2d;

AddBrushPanel* AddBrushPanel::create() { return createAutoreleased<AddBrushPanel>(); }
