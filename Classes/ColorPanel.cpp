// The colour panel: swatch, picker and the custom colours.
#include "ColorPanel.h"

#include <algorithm>

#include "BarControls.h"
#include "NodeFactory.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;

namespace {

// Keeps one current colour and shows it in a swatch, a picker and a strip of custom colours. The
// colour can come from the picker, from a caller of setRGBColor or from a tapped colour item,
// which reports by notification; the swatch is then repainted and a notification tells the rest of
// the program. The add button stores the current colour in the item at m_nNextSlot and moves on to
// the next one. Children are made on the first setContentSize and only placed again on later ones.
const char* const kSwatchImage = "colorpanel_currentcolor.png";
const char* const kSwatchFrameImage = "colorpanel_currentcolorbg.png";
const char* const kSeparatorImage = "colorpanel_separator.png";
const char* const kAddImage = "colorpanel_addconfigcolor.png";
const char* const kBottomImage = "colorpanel_bottom.png";
// Room above the picker for the swatch, and the swatch's distance below the title bar.
constexpr float kSwatchRoom = 30;
constexpr float kSwatchDrop = 15;
constexpr float kItemSide = 20;
constexpr float kItemY = 30;
constexpr float kStripHeight = 25;

// Limits a value to 0 to 255, so 300 becomes 255 and -5 becomes 0; the casts to a byte colour rely
// on it.
int channel(int value) { return std::min(255, std::max(0, value)); }

}  // namespace

// Registered with no particular sender, so items of other owners are reported too and
// activeColorItem has to sort them out.
ColorPanel::ColorPanel() {
    CCNotificationCenter::sharedNotificationCenter()->addObserver(
        this, notificationSelector(ColorPanel::activeColorItem), kNotificationColorItemActive, nullptr);
    setClassName("ColorPanel");
}

// The observer goes first, so that no notification reaches a panel being taken apart. The picker's
// delegate is cleared before the release, because a picker that someone else still holds would
// otherwise call a destroyed panel.
ColorPanel::~ColorPanel() {
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, kNotificationColorItemActive);
    removeAllChildren();
    if (m_pPicker != nullptr) {
        m_pPicker->setColorPickerDelegate(nullptr);
        m_pPicker->release();
    }
}

ColorPanel* ColorPanel::create() { return createAutoreleased<ColorPanel>(); }

CIColorItem* ColorPanel::getItem(int i) const {
    return i >= 0 && i < static_cast<int>(m_items.size()) ? m_items[i] : nullptr;
}

void ColorPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    removeButtonDone();
    const float w = size.width;
    const float h = size.height;
    const float t = getPanelBarHeight();

    if (m_pBottomLayer == nullptr) {
        m_pBottomLayer = CCLayer::create();
        addChild(m_pBottomLayer, 1);
    }
    m_pBottomLayer->setPosition(CCPoint(0, 0));
    m_pBottomLayer->setContentSize(CCSize(w, kBottomHeight));

    if (m_pSwatch == nullptr) {
        m_pSwatch = BarControls::sprite(kSwatchImage);
        // The colour may have been set before the first layout, when there was no swatch to paint.
        m_pSwatch->setColor(ccc3(channel(m_nRed), channel(m_nGreen), channel(m_nBlue)));
        addChild(m_pSwatch, 1);
        m_pSwatchFrame = BarControls::sprite(kSwatchFrameImage);
        addChild(m_pSwatchFrame, 1);
    }
    // A drop of 15 puts the swatch in the middle of the 30 kept free between the title bar and the
    // picker.
    const CCPoint swatchCentre(w / 2, h - t - kSwatchDrop);
    m_pSwatch->setPosition(swatchCentre);
    const CCSize swatch = m_pSwatch->getContentSize();
    const CCSize frame = m_pSwatchFrame->getContentSize();
    // The frame is stretched to one unit more than the swatch, half a unit on each side. A swatch
    // 24 wide and a frame image 50 wide give a scale of 25 / 50 = 0.5. An image without a size
    // would mean dividing by zero.
    if (frame.width > 0 && frame.height > 0) {
        m_pSwatchFrame->setScaleX((swatch.width + 1) / frame.width);
        m_pSwatchFrame->setScaleY((swatch.height + 1) / frame.height);
    }
    m_pSwatchFrame->setPosition(swatchCentre);

    if (m_pPicker == nullptr) {
        m_pPicker = CIColorPicker::create();
        m_pPicker->setColorPickerDelegate(this);
        addChild(m_pPicker, 1);
    }
    m_pPicker->setPosition(CCPoint(0, kBottomHeight));
    m_pPicker->setContentSize(CCSize(w, h - t - kBottomHeight - kSwatchRoom));

    if (m_pSeparator == nullptr) {
        m_pSeparator = BarControls::sprite(kSeparatorImage, CCSize(200, 2));
        addChild(m_pSeparator, 1);
    }
    m_pSeparator->setScaleX(w / m_pSeparator->getContentSize().width);
    m_pSeparator->setPosition(CCPoint(w / 2, 55));

    if (m_pAddButton == nullptr) {
        m_pAddButton = BarControls::imageButton(kAddImage, CCSize(kItemSide, kItemSide));
        m_pAddButton->setTouchPriority(kAddButtonTouchPriority);
        m_pAddButton->addTargetWithActionForControlEvents(this, cccontrol_selector(ColorPanel::onColorConfig),
                                                          extension::CCControlEventTouchUpInside);
        m_pBottomLayer->addChild(m_pAddButton, 1);
        addToolTip(m_pAddButton, "Add custom color");
    }
    m_pAddButton->setPosition(CCPoint(w - 20, 12));

    // The width left over is shared out before, between and after the items. If there were five
    // items in a width of 160, the gap would be (160 - 100) / 6 = 10 and the left edges 10, 40,
    // 70, 100 and 130.
    const float gap = (w - kItemSide * kCustomColorCount) / (kCustomColorCount + 1);
    for (int i = 0; i < kCustomColorCount; ++i) {
        // Items are added only while some are lacking, so a new size keeps the existing ones with
        // their colours.
        if (static_cast<int>(m_items.size()) <= i) {
            CIColorItem* item = CIColorItem::create();
            item->setTag(i);
            item->setContentSize(CCSize(kItemSide, kItemSide));
            m_pBottomLayer->addChild(item, 1);
            m_items.push_back(item);
        }
        m_items[i]->setPosition(CCPoint(kItemSide * i + (i + 1) * gap, kItemY));
    }

    if (m_pBottomStrip == nullptr) {
        m_pBottomStrip = BarControls::sprite(kBottomImage, CCSize(200, kStripHeight));
        m_pBottomLayer->addChild(m_pBottomStrip, 0);
    }
    const CCSize strip = m_pBottomStrip->getContentSize();
    m_pBottomStrip->setScaleX(w / strip.width);
    m_pBottomStrip->setScaleY(kStripHeight / strip.height);
    m_pBottomStrip->setPosition(CCPoint(w / 2, 12));
}

// With a picker, the swatch and the notification are left to colorPickerValueChanged, which the
// picker calls as its delegate. Before the first layout there is no picker, so both are done here.
void ColorPanel::setRGBColor(int r, int g, int b) {
    m_nRed = channel(r);
    m_nGreen = channel(g);
    m_nBlue = channel(b);
    if (m_pPicker == nullptr) {
        if (m_pSwatch != nullptr) {
            m_pSwatch->setColor(ccc3(m_nRed, m_nGreen, m_nBlue));
        }
        CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationColorPickerValueChanged");
        return;
    }
    // While the flag is set, the values the picker reports back do not replace the ones just
    // stored, so the caller's exact colour survives any rounding in the picker. This holds only
    // for reports made during the call.
    m_bSettingFromCode = true;
    m_pPicker->setRGBColor(static_cast<float>(m_nRed), static_cast<float>(m_nGreen), static_cast<float>(m_nBlue));
    m_bSettingFromCode = false;
}

void ColorPanel::getRGBColor(int* r, int* g, int* b) {
    *r = m_nRed;
    *g = m_nGreen;
    *b = m_nBlue;
}

// The channels are stored before the notification goes out, so that an observer calling
// getRGBColor reads the new colour.
void ColorPanel::colorPickerValueChanged(int r, int g, int b) {
    if (!m_bSettingFromCode) {
        m_nRed = channel(r);
        m_nGreen = channel(g);
        m_nBlue = channel(b);
    }
    if (m_pSwatch != nullptr) {
        m_pSwatch->setColor(ccc3(m_nRed, m_nGreen, m_nBlue));
    }
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationColorPickerValueChanged");
}

// A tapped item becomes the active one, gives its colour to the panel and is the next to be
// overwritten: after a tap on item 2, the add button stores into item 2 and then goes on to item
// 3, if there is one.
void ColorPanel::activeColorItem(CCObject* object) {
    auto* touched = dynamic_cast<CIColorItem*>(object);
    auto found = std::find(m_items.begin(), m_items.end(), touched);
    if (touched == nullptr || found == m_items.end()) {
        return;  // a swatch of another owner
    }
    const int k = static_cast<int>(found - m_items.begin());
    m_nNextSlot = k;
    m_nActiveItem = k;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        m_items[i]->setColorItemActive(i == k);
    }
    int r = 0;
    int g = 0;
    int b = 0;
    touched->getColorItemRGB(&r, &g, &b);
    setRGBColor(r, g, b);
}

void ColorPanel::onColorConfig(CCObject*, unsigned int) {
    const int k = m_nNextSlot;
    if (k < 0 || k >= static_cast<int>(m_items.size())) {
        return;
    }
    // The previous item loses its mark only when another one takes it, which keeps a single item
    // active.
    if (k != m_nActiveItem && m_nActiveItem >= 0 && m_nActiveItem < static_cast<int>(m_items.size())) {
        m_items[m_nActiveItem]->setColorItemActive(false);
    }
    m_items[k]->setColorItemActive(true);
    m_items[k]->setColorItemRGB(m_nRed, m_nGreen, m_nBlue);
    m_nActiveItem = k;
    // After the last item the count starts again at 0, so further colours replace the oldest
    // positions in turn.
    m_nNextSlot = (k + 1) % kCustomColorCount;
}
