// Stand-in of the ImageFiltersNamePanel: what the workspace calls, until the real one is built.
#include "ImageFiltersNamePanel.h"

#include "NodeFactory.h"

using namespace pel2d;

ImageFiltersNamePanel* ImageFiltersNamePanel::create() { return createAutoreleased<ImageFiltersNamePanel>(); }
