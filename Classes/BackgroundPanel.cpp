// The background panel: background grid, import button and scale slider.
#include "BackgroundPanel.h"

#include <algorithm>
#include <cstdio>

#include "BarControls.h"
#include "DrawView.h"
#include "NameList.h"
#include "NodeFactory.h"
#include "SaidLine.h"
#include "ShellBridge.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;

namespace {

// Each size change rebuilds the grid from the list file, while the strip, import button, label and
// slider are built once and kept. Names, buttons and tags run in parallel: entry i has the button
// at index i with tag i + 1, and a tap turns the tag back into a file name for the canvas view.
// Scrolling switches buttons on and off by their visibility. The ratio travels both ways between
// slider and canvas view, and m_bShowingRatio keeps a ratio that is only being shown from being
// sent back. The canvas view may be unset; taps and slider moves then leave the drawing alone.
const char* const kStripImage = "backgroundPanel_bottom.png";
const char* const kImportImage = "background_import_image.png";
constexpr float kDefaultRatio = 1.0f;
constexpr float kMinimumRatio = 0.2f;
constexpr float kMaximumRatio = 5.0f;
constexpr float kWheelStep = 3;
const CCPoint kRatioLabelCentre(40, 17);
const CCPoint kRatioSliderCentre(150, 17);

}  // namespace

const char* const BackgroundPanel::kListFile = "backgroundConfig.txt";

BackgroundPanel::BackgroundPanel() { setClassName("BackgroundPanel"); }

BackgroundPanel::~BackgroundPanel() {
    // The scroll view's delegate is this panel, so it is unhooked before the children go; a late
    // scroll report would otherwise reach a half-destroyed object.
    if (m_pScrollView != nullptr) {
        m_pScrollView->setDelegate(nullptr);
    }
    removeAllChildren();
}

BackgroundPanel* BackgroundPanel::create() { return createAutoreleased<BackgroundPanel>(); }

// The cast drops the part column: width 320 gives 304 / 76 = 4 columns, width 300 gives 3. Below
// 92 the quotient is 0 or less, and the floor of 1 keeps initUI from dividing by zero.
int BackgroundPanel::columnsForWidth(float width) { return std::max(1, static_cast<int>((width - kMargin) / kPitch)); }

// The percentage is cut, not rounded: 1.25 shows "125%" and 0.999 shows "99%".
std::string BackgroundPanel::ratioText(float ratio) { return std::to_string(static_cast<int>(ratio * 100)) + "%"; }

// Tags count from 1; a tag outside the present grid gives null. The pointer is good only until the
// next size change, which replaces the buttons.
CCControlButton* BackgroundPanel::getButton(int tag) const {
    return tag >= 1 && tag <= static_cast<int>(m_buttons.size()) ? m_buttons[tag - 1] : nullptr;
}

// Appends without clearing, so a caller that wants a fresh list must empty m_names first, as
// initUI does.
void BackgroundPanel::readBackgroundImageNameFromFile(const std::string& path) {
    std::vector<std::string> names = NameList::read(path, NameList::checkBackgroundName);
    m_names.insert(m_names.end(), names.begin(), names.end());
}

void BackgroundPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    removeButtonDone();
    initUI(size.width, size.height);
}

void BackgroundPanel::initUI(float w, float h) {
    const float t = getPanelBarHeight();
    // The old scroll view takes the grid and its buttons with it, so its delegate is cleared first
    // and the plain pointers in m_buttons are dropped right after.
    if (m_pScrollView != nullptr) {
        m_pScrollView->setDelegate(nullptr);
        m_pScrollView->removeFromParentAndCleanup(true);
        m_pScrollView = nullptr;
    }
    m_buttons.clear();
    m_names.clear();
    readBackgroundImageNameFromFile(NameList::resourcePath(kListFile));

    const int n = static_cast<int>(m_names.size());
    const int columns = columnsForWidth(w);
    // Rounds up so that a part row gets its full height: 10 names in 4 columns make 13 / 4 = 3
    // rows, and the grid is 76 * 3 + 16 = 244 high.
    const int rows = (n + columns - 1) / columns;
    const float gridHeight = kPitch * rows + kMargin;
    m_pGrid = CCLayer::create();
    m_pGrid->ignoreAnchorPointForPosition(false);
    m_pGrid->setAnchorPoint(CCPointZero);
    m_pGrid->setPosition(CCPointZero);
    m_pGrid->setContentSize(CCSize(w, gridHeight));
    for (int i = 0; i < n; ++i) {
        CCControlButton* button =
            BarControls::imageButton((m_names[i] + NameList::kImageSuffix).c_str(), CCSize(kPictureSide, kPictureSide));
        button->setAdjustBackgroundImage(false);
        button->setPreferredSize(CCSize(kPictureSide, kPictureSide));
        // Cell centres: 46 is the margin of 16 plus half a picture of 60. Rows are counted down
        // from the top because y grows upwards; in a grid 244 high with 4 columns, i = 5 lies in
        // column 1, row 1, at (122, 122).
        button->setPosition(CCPoint(46 + kPitch * (i % columns), gridHeight - 46 - kPitch * (i / columns)));
        button->setTag(i + 1);
        button->setTouchPriority(kGridTouchPriority);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(BackgroundPanel::onBackgroundBtn),
                                                    extension::CCControlEventTouchUpInside);
        m_pGrid->addChild(button);
        m_buttons.push_back(button);
        // Tag 1 is the entry that onBackgroundBtn treats as clearing, so the first line of the
        // list must stay reserved for it.
        if (i == 0) {
            addToolTip(button, "Clear background");
        }
    }

    const CCSize viewSize(w, h - t - kStripHeight);
    m_pScrollView = CIScrollView::create(viewSize, m_pGrid);
    m_pScrollView->ignoreAnchorPointForPosition(false);
    m_pScrollView->setAnchorPoint(CCPointZero);
    m_pScrollView->setPosition(CCPoint(0, kStripHeight + 1));
    m_pScrollView->setTag(kScrollViewTag);
    m_pScrollView->setContentSize(CCSize(w, gridHeight));
    m_pScrollView->setDirection(extension::kCCScrollViewDirectionVertical);
    // Starts at the top of the list: a grid 244 high in a view 144 high needs the offset -100,
    // since offset 0 would show its bottom rows.
    m_pScrollView->setContentOffset(CCPoint(0, -(gridHeight - viewSize.height)), false);
    m_pScrollView->setVerticalSliderVisible(true);
    addChild(m_pScrollView, 1);
    // The delegate is set once the view is complete, and the scroll report is then made by hand so
    // that buttons outside the visible part start disabled.
    m_pScrollView->setDelegate(this);
    scrollViewDidScroll(m_pScrollView);

    // Built on the first pass only. The strip's priority of -10 comes before the grid's -1, so its
    // controls are offered a touch ahead of the cells; the import button, label and slider lie at
    // z 2, above the strip's own picture at z 1.
    if (m_pStripButton == nullptr) {
        m_pStripButton = BarControls::imageButton(kStripImage, CCSize(w, kStripHeight));
        m_pStripButton->ignoreAnchorPointForPosition(false);
        m_pStripButton->setAnchorPoint(CCPointZero);
        m_pStripButton->setPosition(CCPointZero);
        m_pStripButton->setTouchPriority(kStripTouchPriority);
        m_pStripButton->setSelected(true);
        addChild(m_pStripButton, 1);

        m_pImportButton = BarControls::imageButton(kImportImage, CCSizeZero);
        m_pImportButton->setAdjustBackgroundImage(false);
        m_pImportButton->setTouchPriority(kStripTouchPriority);
        m_pImportButton->setPosition(CCPoint(w - 40, 17));
        m_pImportButton->addTargetWithActionForControlEvents(this, cccontrol_selector(BackgroundPanel::onImportImage),
                                                             extension::CCControlEventTouchUpInside);
        addChild(m_pImportButton, 2);
        addToolTip(m_pImportButton, "Import an image");
    }

    if (m_pRatioLabel == nullptr) {
        m_pRatioLabel = BarControls::label("Zoom: 100%");
        m_pRatioLabel->setPosition(kRatioLabelCentre);
        addChild(m_pRatioLabel, 2);
    }
    if (m_pRatioSlider == nullptr) {
        m_pRatioSlider = BarControls::slider<CCMyControlSlider>();
        m_pRatioSlider->setValue(kDefaultRatio);
        m_pRatioSlider->setMinimumValue(kMinimumRatio);
        m_pRatioSlider->setMaximumValue(kMaximumRatio);
        // The target is added after value and limits are set, so building the slider reports no
        // change to the canvas view. Both release events are needed because a drag may end off the
        // slider.
        m_pRatioSlider->addTargetWithActionForControlEvents(
            this, cccontrol_selector(BackgroundPanel::sliderValueChanged),
            extension::CCControlEventValueChanged | extension::CCControlEventTouchUpInside |
                extension::CCControlEventTouchUpOutside);
        m_pRatioSlider->setTouchPriority(kStripTouchPriority);
        m_pRatioSlider->setPosition(kRatioSliderCentre);
        addChild(m_pRatioSlider, 2);
    }
    if (m_pView != nullptr) {
        setZoomRatio(m_pView->getBackgroundRatio());
    }
}

// The label is written here because sliderValueChanged returns early while the flag is up. A
// negative ratio falls back to the canvas view's, or to 1.0 without a view.
void BackgroundPanel::setZoomRatio(float ratio) {
    if (ratio < 0) {
        ratio = m_pView != nullptr ? m_pView->getBackgroundRatio() : kDefaultRatio;
    }
    if (m_pRatioSlider != nullptr) {
        // showing the ratio the drawing has is not a change of it
        m_bShowingRatio = true;
        m_pRatioSlider->setValue(ratio);
        m_bShowingRatio = false;
        m_pRatioLabel->setString(ratioText(ratio).c_str());
    }
}

void BackgroundPanel::scrollWheel(float, float dy) {
    if (m_pScrollView == nullptr) {
        return;
    }
    const CCPoint offset = m_pScrollView->getContentOffset();
    // With limits -100 and 0, offset -50 and dy 2 give -56, while offset -98 and dy 2 stop at
    // -100. Should the lower limit lie above the upper one, the outer max lets the lower one win.
    const float y = std::max(m_pScrollView->minContainerOffset().y,
                             std::min(m_pScrollView->maxContainerOffset().y, offset.y - kWheelStep * dy));
    m_pScrollView->setContentOffset(CCPoint(offset.x, y), false);
    m_pScrollView->updateVerticalSliderPosition(false);
}

void BackgroundPanel::scrollViewDidScroll(extension::CCScrollView* view) {
    if (view == nullptr || view != m_pScrollView) {
        return;
    }
    for (CCControlButton* button : m_buttons) {
        // A cell scrolled out of sight still exists under the strip or the title bar, so it is
        // disabled to keep it from answering touches there.
        button->setEnabled(m_pScrollView->isNodeVisible(button));
    }
}

void BackgroundPanel::onBackgroundBtn(CCObject* sender, unsigned int) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    // The tap counts only while the scroll view is still this panel's child and the button is in
    // sight, whatever its enabled state says.
    if (button == nullptr || m_pScrollView == nullptr || getChildByTag(kScrollViewTag) != m_pScrollView ||
        !m_pScrollView->isNodeVisible(button)) {
        return;
    }
    const int tag = button->getTag();
    if (tag < 1 || tag > static_cast<int>(m_names.size()) || m_pView == nullptr) {
        return;
    }
    if (tag == 1) {
        // Clearing passes the word "null" as the name and leaves m_strChosen at the last image
        // chosen.
        m_pView->setBackgroundImage("null", true, true);
        return;
    }
    const std::string file = m_names[tag - 1] + NameList::kImageSuffix;
    // A name as long as the buffer is refused too, which leaves room for the terminating NUL.
    if (file.size() >= NameList::kBackgroundNameBufferSize) {
        said_line::sayLine("Pelorin: the background name %.80s... is too long\n", file.c_str());
        return;
    }
    // Kept in the member so that the pointer handed on stays valid after this call, until another
    // image is chosen.
    m_strChosen = file;
    m_pView->setBackgroundImage(m_strChosen.c_str(), true, true);
}

void BackgroundPanel::onImportImage(CCObject*, unsigned int) { importBackgroundImage(); }

void BackgroundPanel::sliderValueChanged(CCObject* sender, unsigned int event) {
    auto* slider = dynamic_cast<pel2d::extension::CCControlSlider*>(sender);
    if (slider == nullptr || m_bShowingRatio) {
        return;
    }
    const float value = slider->getValue();
    if (m_pView != nullptr) {
        // The last argument is false for each step of a drag and true on release, which lets the
        // canvas view tell passing values from the final one.
        m_pView->setBackgroundRatio(value, event != extension::CCControlEventValueChanged);
    }
    if (m_pRatioLabel != nullptr) {
        m_pRatioLabel->setString(ratioText(value).c_str());
    }
}
