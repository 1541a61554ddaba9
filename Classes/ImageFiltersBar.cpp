// Stand-in of the ImageFiltersBar: what the workspace calls, until the real one is built.
#include "ImageFiltersBar.h"

#include "NodeFactory.h"

using namespace pel2d;

ImageFiltersBar* ImageFiltersBar::create() { return createAutoreleased<ImageFiltersBar>(); }

void ImageFiltersBar::setImageFiltersBar(CCObject*) {}
void ImageFiltersBar::setImageFiltersBarColorBtn(CCObject*) {}
