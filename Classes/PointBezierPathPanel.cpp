// Stand-in of the PointBezierPathPanel: what the workspace calls, until the real one is built.
#include "PointBezierPathPanel.h"

#include "NodeFactory.h"

using namespace pel2d;

PointBezierPathPanel* PointBezierPathPanel::create() { return createAutoreleased<PointBezierPathPanel>(); }

void PointBezierPathPanel::setPathType(CCObject*) {}
