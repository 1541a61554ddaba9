// The eraser bar: eraser buttons and brush sliders.
#include "EraserBar.h"

#include "BarControls.h"
#include "NameList.h"
#include "NodeFactory.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;
using pel2d::extension::CCControlSlider;

namespace {

const char* const kToolImage = "tool_eraser.png";
const char* const kSeparatorImage = "property_separator.png";

}  // namespace

const char* const EraserBar::kListFile = "eraser.txt";

EraserBar::EraserBar() {}

EraserBar::~EraserBar() {
    removeAllChildren();
    m_pDelegate = nullptr;
}

EraserBar* EraserBar::create() { return createAutoreleased<EraserBar>(); }

// Succeeds whatever the list yields; with no names the bar simply gets no eraser buttons.
bool EraserBar::init() {
    readEraserNameFromFile(NameList::resourcePath(kListFile));
    return true;
}

// Changes the names only. The buttons follow at the next setContentSize, and the selected index is
// kept, which is why selectedName checks its range.
void EraserBar::readEraserNameFromFile(const std::string& path) {
    m_names = NameList::read(path, NameList::checkBrushName);
}

// An index outside the list gives an empty name, which setCurrentEraser takes as nothing to
// choose.
std::string EraserBar::selectedName() const {
    return m_nSelected >= 0 && m_nSelected < static_cast<int>(m_names.size()) ? m_names[m_nSelected] : std::string();
}

void EraserBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    initUI(size.width, size.height);
}

// Runs at each resize. The buttons are removed and built anew from the names, while the tool
// picture and the separator are created once and then only moved. The width is not used.
void EraserBar::initUI(float, float h) {
    const float y = h / 2 + 1;
    const float x0 = getFirstSeparatorPositionX();
    const float step = h - 10;

    for (CCControlButton* button : m_buttons) {
        button->removeFromParentAndCleanup(true);
    }
    m_buttons.clear();

    if (m_pToolSprite == nullptr) {
        m_pToolSprite = BarControls::sprite(kToolImage);
        addChild(m_pToolSprite, 0);
    }
    m_pToolSprite->setPosition(CCPoint(x0 / 2, y));

    const int count = static_cast<int>(m_names.size());
    for (int i = 0; i < count; ++i) {
        CCControlButton* button =
            BarControls::imageButton(NameList::previewImage(m_names[i]).c_str(), CCSize(h - 20, h - 20));
        // The tag is the index into both m_names and m_buttons; selectEraser turns it back into
        // the selection.
        button->setTag(i);
        button->getBackgroundSprite()->setColor(i == m_nSelected ? ccGRAY : ccWHITE);
        // With a height of 60 the step is 50 and a button is 40 wide, so neighbours stand 10
        // apart.
        button->setPosition(CCPoint(x0 + (i + 1) * step, y));
        button->setTouchPriority(kButtonTouchPriority);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(EraserBar::selectEraser),
                                                    extension::CCControlEventTouchUpInside);
        addChild(button, 1);
        m_buttons.push_back(button);
    }

    if (m_pSeparator == nullptr) {
        m_pSeparator = BarControls::sprite(kSeparatorImage, CCSize(2, 40));
        addChild(m_pSeparator, 0);
    }
    // One step past the last button: 3 erasers at height 60 put it at x0 + 200.
    const float separatorX = x0 + (count + 1) * step;
    m_pSeparator->setScaleY((h - 5) / m_pSeparator->getContentSize().height);
    m_pSeparator->setPosition(CCPoint(separatorX, y));

    m_sliders.create(this, this, cccontrol_selector(EraserBar::sliderValueChanged), kSliderTouchPriority);
    m_sliders.layout(separatorX, h);
}

void EraserBar::setCurrentEraser() {
    const std::string name = selectedName();
    if (name.empty()) {
        return;  // an empty eraser list: nothing to choose
    }
    if (m_pDelegate != nullptr) {
        m_pDelegate->setBrush(name.c_str());
    }
    setSliderValueFromRecord();
}

void EraserBar::setSliderValueFromRecord() { m_sliders.setFromRecord(selectedName()); }

// Pressing the eraser that is already selected does nothing, so its slider values are not
// reloaded.
void EraserBar::selectEraser(CCObject* sender, unsigned int) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    if (button == nullptr || button->getTag() == m_nSelected) {
        return;
    }
    // The old button must be whitened before m_nSelected is overwritten, or two buttons would stay
    // grey.
    if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_buttons.size())) {
        m_buttons[m_nSelected]->getBackgroundSprite()->setColor(ccWHITE);
    }
    m_nSelected = button->getTag();
    button->getBackgroundSprite()->setColor(ccGRAY);
    setCurrentEraser();
}

void EraserBar::sliderValueChanged(CCObject* sender, unsigned int) {
    m_sliders.valueChanged(dynamic_cast<CCControlSlider*>(sender), m_pDelegate, selectedName());
}
