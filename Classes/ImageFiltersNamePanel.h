// The filter-name panel, the drop-down list of the image-filter bar: a floating panel with a
// table of the library's image filters headed by "Null". Touching a row gives the active layer
// that filter ("Null" removes its filter) and closes the panel 0.3 s later.
#ifndef PELORIN_CLASSES_IMAGEFILTERSNAMEPANEL_H
#define PELORIN_CLASSES_IMAGEFILTERSNAMEPANEL_H

#include "CCTableView.h"
#include "CIPanel.h"
class DrawView;

class ImageFiltersNamePanel : public CIPanel,
                              public pel2d::extension::CCTableViewDataSource,
                              public pel2d::extension::CCTableViewDelegate {
public:
    /// Tags: the table in the panel, a row's background and its name.
    static constexpr int kTagTable = 103;
    static constexpr int kTagRowBackground = 101;
    static constexpr int kTagRowName = 102;
    /// Height of a row.
    static constexpr float kRowHeight = 30;
    /// Seconds between a choice and the panel closing.
    static constexpr float kCloseDelay = 0.3f;

    static ImageFiltersNamePanel* create();
    /// The tracking area's class name.
    bool init() override;
    virtual ~ImageFiltersNamePanel();

    /// The panel's size (without a done button), then the table filling it below the title bar.
    void setContentSize(const pel2d::CCSize& size) override;
    void SetView(DrawView* view) { m_pView = view; }
    /// Disabling also drops a close still pending from a choice, so that it cannot fire after
    /// the panel's next opening.
    void enable(bool on) override;

    pel2d::CCSize cellSizeForTable(pel2d::extension::CCTableView* table) override;
    /// Row 0 "Null", row k the name of the registry's filter k - 1, black on white.
    pel2d::extension::CCTableViewCell* tableCellAtIndex(pel2d::extension::CCTableView* table,
                                                        unsigned int idx) override;
    /// The library's filters and "Null".
    unsigned int numberOfCellsInTableView(pel2d::extension::CCTableView* table) override;
    /// The row's filter for the active layer; the panel closes 0.3 s later.
    void tableCellTouched(pel2d::extension::CCTableView* table, pel2d::extension::CCTableViewCell* cell) override;
    void tableCellHighlight(pel2d::extension::CCTableView* table, pel2d::extension::CCTableViewCell* cell) override;
    void tableCellUnhighlight(pel2d::extension::CCTableView* table, pel2d::extension::CCTableViewCell* cell) override;
    void scrollViewDidScroll(pel2d::extension::CCScrollView*) override {}
    void scrollViewDidZoom(pel2d::extension::CCScrollView*) override {}

    /// Hides the panel and reloads the list (every row white again).
    void closeAndReloadImageFilterPanel(float dt = 0);

    pel2d::extension::CCTableView* getTable() { return m_pTable; }

private:
    DrawView* m_pView = nullptr;
    pel2d::extension::CCTableView* m_pTable = nullptr;  // child of the panel
};

#endif  // PELORIN_CLASSES_IMAGEFILTERSNAMEPANEL_H
