// The filter-name panel: the table of filter names, highlighting, the choice and the delayed
// close.
#include "ImageFiltersNamePanel.h"

#include <string>

#include "CIImages.h"
#include "DrawView.h"
#include "NodeFactory.h"
#include "kestrum/kestrum.h"
#include "label_nodes/CCLabelTTF.h"

using namespace pel2d;
using namespace pel2d::extension;

namespace {

// Fills a table with the filter names and hands the touched one to the canvas view. setContentSize
// builds the table with the panel as both data source and delegate, so row count, row size and
// cells come from the callbacks here. A touch passes the row's label text, not its index, to
// layerChangeFilter and schedules the close. Highlighting is nothing but colours set by paintRow,
// so a row stays blue until it is painted again, which the reload at closing does.
const char* const kRowImage = "cipanel_content.png";
constexpr const char* kNoFilterName = "Null";
constexpr float kNameFontSize = 14;
constexpr float kNameX = 10;
// The close is scheduled to run once: no repeat, this interval (never reached).
constexpr float kCloseInterval = 0.5f;
const ccColor3B kHighlight = {0, 0, 255};

// Row 0 is the "Null" entry, so the library's index is one less than the row: row 3 asks for
// algorithm 2. The buffer starts zeroed, so a call that writes nothing gives an empty name.
std::string rowName(unsigned int row) {
    if (row == 0) {
        return kNoFilterName;
    }
    char name[ZPD_FILTER_NAME_MAX] = {0};
    ZPD_GetAlgorithmName(static_cast<int>(row) - 1, name);
    return name;
}

// Each child is found by tag and skipped when absent, so a row without its background image still
// gets its text colour.
void paintRow(CCTableViewCell* cell, const ccColor3B& background, const ccColor3B& text) {
    if (cell == nullptr) {
        return;
    }
    if (auto* sprite = dynamic_cast<CCRGBAProtocol*>(cell->getChildByTag(ImageFiltersNamePanel::kTagRowBackground))) {
        sprite->setColor(background);
    }
    if (auto* label = dynamic_cast<CCLabelTTF*>(cell->getChildByTag(ImageFiltersNamePanel::kTagRowName))) {
        label->setColor(text);
    }
}

}  // namespace

ImageFiltersNamePanel* ImageFiltersNamePanel::create() { return createAutoreleased<ImageFiltersNamePanel>(); }

bool ImageFiltersNamePanel::init() {
    setClassName("ImageFiltersNamePanel");
    return true;
}

ImageFiltersNamePanel::~ImageFiltersNamePanel() {
    unscheduleAllSelectors();
    removeAllChildren();
}

void ImageFiltersNamePanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    removeButtonDone();
    // Every sizing builds a new table. The old one has to leave first, or both would stay in the
    // panel.
    if (m_pTable != nullptr) {
        m_pTable->removeFromParentAndCleanup(true);
        m_pTable = nullptr;
    }
    m_pTable = CCTableView::create(this, CCSize(size.width, size.height - getPanelBarHeight()));
    if (m_pTable == nullptr) {
        return;
    }
    m_pTable->setDirection(kCCScrollViewDirectionVertical);
    m_pTable->setAnchorPoint(CCPointZero);
    m_pTable->setPosition(CCPointZero);
    m_pTable->setDelegate(this);
    m_pTable->setTag(kTagTable);
    m_pTable->setVerticalFillOrder(kCCTableViewFillTopDown);
    addChild(m_pTable);
    // Comes last, so that the rows are laid out with the direction and the top-down order set
    // above.
    m_pTable->reloadData();
}

void ImageFiltersNamePanel::enable(bool on) {
    if (!on) {
        unschedule(schedule_selector(ImageFiltersNamePanel::closeAndReloadImageFilterPanel));
    }
    CIPanel::enable(on);
}

CCSize ImageFiltersNamePanel::cellSizeForTable(CCTableView* table) {
    return CCSize(table != nullptr ? table->getViewSize().width : getContentSize().width, kRowHeight);
}

unsigned int ImageFiltersNamePanel::numberOfCellsInTableView(CCTableView*) {
    // A negative count is taken as no filters, so the "Null" row is there in any case: -1 gives 1
    // row, 5 gives 6.
    const int filters = ZPD_GetSupportedCount();
    return static_cast<unsigned int>(filters > 0 ? filters : 0) + 1;
}

CCTableViewCell* ImageFiltersNamePanel::tableCellAtIndex(CCTableView* table, unsigned int idx) {
    const std::string name = rowName(idx);
    CCTableViewCell* cell = table->dequeueCell();
    if (cell != nullptr) {
        if (auto* label = dynamic_cast<CCLabelTTF*>(cell->getChildByTag(kTagRowName))) {
            label->setString(name.c_str());
        }
        // A recycled cell may still carry the highlight of the row it showed before, so it is
        // repainted as well as renamed.
        paintRow(cell, ccWHITE, ccBLACK);
        return cell;
    }
    cell = new CCTableViewCell();
    cell->autorelease();
    const float width = table->getViewSize().width;
    // If the image cannot be loaded, the row goes without a background. Order -1 keeps the sprite
    // behind the name.
    if (CCScale9Sprite* background = ciWholeImageNineSlice(kRowImage)) {
        background->setPreferredSize(CCSize(width, kRowHeight));
        background->setAnchorPoint(CCPointZero);
        background->setPosition(CCPointZero);
        background->setTag(kTagRowBackground);
        cell->addChild(background, -1);
    }
    CCLabelTTF* label = CCLabelTTF::create(name.c_str(), "Arial-BoldMT", kNameFontSize);
    label->setColor(ccBLACK);
    label->setAnchorPoint(CCPoint(0, 0.5f));
    label->setPosition(CCPoint(kNameX, kRowHeight / 2));
    label->setTag(kTagRowName);
    cell->addChild(label);
    return cell;
}

void ImageFiltersNamePanel::tableCellHighlight(CCTableView*, CCTableViewCell* cell) {
    paintRow(cell, kHighlight, ccWHITE);
}

void ImageFiltersNamePanel::tableCellUnhighlight(CCTableView*, CCTableViewCell* cell) {
    paintRow(cell, ccWHITE, ccBLACK);
}

void ImageFiltersNamePanel::tableCellTouched(CCTableView*, CCTableViewCell* cell) {
    if (cell == nullptr) {
        return;
    }
    paintRow(cell, kHighlight, ccWHITE);
    auto* label = dynamic_cast<CCLabelTTF*>(cell->getChildByTag(kTagRowName));
    if (m_pView != nullptr && label != nullptr) {
        m_pView->layerChangeFilter(label->getString());
    }
    // Scheduled even when there is no view to tell, so a touch on a row closes the panel either
    // way.
    schedule(schedule_selector(ImageFiltersNamePanel::closeAndReloadImageFilterPanel), kCloseInterval, 0, kCloseDelay);
}

void ImageFiltersNamePanel::closeAndReloadImageFilterPanel(float) {
    enable(false);
    // Removing without cleanup keeps the panel's state, so the same object can be shown again
    // later.
    removeFromParentAndCleanup(false);
    if (m_pTable != nullptr) {
        m_pTable->reloadData();
    }
}
