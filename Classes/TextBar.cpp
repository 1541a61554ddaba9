// Stand-in of the TextBar: what the workspace calls, until the real one is built.
#include "TextBar.h"

#include "NodeFactory.h"

using namespace pel2d;

TextBar* TextBar::create() { return createAutoreleased<TextBar>(); }

void TextBar::setTextBarVisible(bool visible) { setVisible(visible); }
void TextBar::closeColorAndFontPanel() {}
void TextBar::setText(CCObject*) {}
void TextBar::setDrawingFormat(CCObject*) {}
void TextBar::setFontColor(CCObject*) {}
void TextBar::setEdgeColor(CCObject*) {}
