// The text bar: edit box, font, colours, alignment, relief, spacing and the path and advanced panels.
// (A stand-in until the bar is built: it has the bar's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_TEXTBAR_H
#define PELORIN_CLASSES_TEXTBAR_H

#include "CIBar.h"
class DrawView;

class TextBar : public CIBar {
public:
    static TextBar* create();
    bool init() override { return true; }

    void SetView(DrawView* view) { m_pView = view; }
    void setTextBarVisible(bool visible);
    void closeColorAndFontPanel();
    void setText(pel2d::CCObject* text);
    void setDrawingFormat(pel2d::CCObject* dictionary);
    void setFontColor(pel2d::CCObject* dictionary);
    void setEdgeColor(pel2d::CCObject* dictionary);

private:
    DrawView* m_pView = nullptr;
};

#endif  // PELORIN_CLASSES_TEXTBAR_H
