// Stand-in of the TextAdvancedFeaturesPanel: what the workspace calls, until the real one is built.
#include "TextAdvancedFeaturesPanel.h"

#include "NodeFactory.h"

using namespace pel2d;

TextAdvancedFeaturesPanel* TextAdvancedFeaturesPanel::create() {
    return createAutoreleased<TextAdvancedFeaturesPanel>();
}

void TextAdvancedFeaturesPanel::setAdvancedDrawingFormat(CCObject*) {}
