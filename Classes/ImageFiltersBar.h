// The image-filter bar: the filter-name box and the current filter's parameters.
// (A stand-in until the bar is built: it has the bar's place, size and the operations the
// workspace calls.)
#ifndef PELORIN_CLASSES_IMAGEFILTERSBAR_H
#define PELORIN_CLASSES_IMAGEFILTERSBAR_H

#include "CIBar.h"
class DrawView;

class ImageFiltersBar : public CIBar {
public:
    static ImageFiltersBar* create();
    bool init() override { return true; }

    /// Tag of the filter-name box, under which the filter-name panel opens.
    static constexpr int kTagFilterNameBox = 110;
    void SetView(DrawView* view) { m_pView = view; }
    /// Observer of "notificationSetImageFilterBar".
    void setImageFiltersBar(pel2d::CCObject* dictionary);
    /// Observer of "notificationSetImageFilterBarColorBtn".
    void setImageFiltersBarColorBtn(pel2d::CCObject* dictionary);

private:
    DrawView* m_pView = nullptr;
};

#endif  // PELORIN_CLASSES_IMAGEFILTERSBAR_H
