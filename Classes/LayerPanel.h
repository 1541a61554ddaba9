// The layer panel: the floating panel "Layer" that lists the document's layers. Its table is the
// widget kit's drag-reorder table, whose rows, count and reactions the canvas view supplies (it is
// the table's data source and delegate). Under the table a fixed background row shows a thumbnail
// of the canvas background and opens the background panel when touched; a bottom strip holds the
// add, delete and clear buttons. The panel keeps the table's scroll position sensible across
// reloads and scrolls with the wheel.
#ifndef PELORIN_CLASSES_LAYERPANEL_H
#define PELORIN_CLASSES_LAYERPANEL_H

#include <string>

#include "CCControlButton.h"
#include "CIPanel.h"
#include "CITableView.h"

class DrawView;

class LayerPanel : public CIPanel {
public:
    /// Height of the bottom strip, and the rows' height the reload arithmetic counts with.
    static constexpr float kStripHeight = 25;
    static constexpr float kRowHeight = 50;
    static constexpr int kButtonTouchPriority = -10;

    /// Builds everything; observes "notificationTableViewReload" and "notificationTableViewAddLayer".
    LayerPanel(pel2d::CCSize panelSize, pel2d::CCSize cellSize, DrawView* view);
    virtual ~LayerPanel();

    /// The background row opens the background panel.
    bool ccTouchBegan(pel2d::CCTouch* touch, pel2d::CCEvent* event) override;

    /// Reloads the table and keeps the scroll offset in range (first row at the top when all fit).
    void tableViewReload(pel2d::CCObject* object = nullptr);
    /// A layer was added (paste, import, new text layer): the next reload scrolls by one row.
    void setTableViewAddLayer(pel2d::CCObject* object = nullptr);
    /// Observer of "notificationTableViewReloadCell" (a CCInteger row).
    void updateCell(pel2d::CCObject* row);
    /// Observer of "notificationSetBackgroundCell" (a CCString background name, "null" for none):
    /// the row shows a thumbnail of the background image over its frame, and the frame alone for
    /// a plain background or an image that cannot be read.
    void setBackgroundCell(pel2d::CCObject* name);
    void scrollWheel(float dx, float dy);

    void onAddLayer(pel2d::CCObject* sender, unsigned int event);
    void onDeleteLayer(pel2d::CCObject* sender, unsigned int event);
    void onClearLayer(pel2d::CCObject* sender, unsigned int event);

    /// The thumbnail size of an image of w x h in a box for thumbnails of height thumbHeight:
    /// the box is (69 thumbHeight / 45 - 2) x (thumbHeight - 2); sides at least 1.
    static void thumbnailSize(float thumbHeight, int* w, int* h);

    CITableView* getTable() const { return m_pTable; }
    pel2d::CCLayer* getBackgroundCell() const { return m_pBackgroundCell; }
    pel2d::CCSprite* getBackgroundThumbnail() const { return m_pBackgroundThumbnail; }
    /// The image the background row shows ("" when it shows none).
    const std::string& getBackgroundThumbnailSource() const { return m_strThumbnailSource; }
    pel2d::extension::CCControlButton* getAddButton() const { return m_pAddButton; }
    pel2d::extension::CCControlButton* getDeleteButton() const { return m_pDeleteButton; }
    pel2d::extension::CCControlButton* getClearButton() const { return m_pClearButton; }
    bool isAddedFlagSet() const { return m_bAdded; }

private:
    /// Shows the image as the background thumbnail; false when the library cannot read it.
    bool showBackgroundImage(const std::string& path, bool fromBundle);

    DrawView* m_pView;
    CITableView* m_pTable = nullptr;
    pel2d::CCLayer* m_pBackgroundCell = nullptr;
    pel2d::CCLayer* m_pBottomStrip = nullptr;
    pel2d::extension::CCControlButton* m_pAddButton = nullptr;
    pel2d::extension::CCControlButton* m_pDeleteButton = nullptr;
    pel2d::extension::CCControlButton* m_pClearButton = nullptr;
    pel2d::CCSprite* m_pBackgroundThumbnail = nullptr;
    float m_fThumbHeight = 0;
    bool m_bAdded = false;
    std::string m_strThumbnailSource;
};

#endif  // PELORIN_CLASSES_LAYERPANEL_H
