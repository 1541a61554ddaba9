// The tool palette: the column of tool buttons and plug-in buttons, the selection of a tool and
// the notifications each tool posts.
#include "ToolPanel.h"

#include <string>

#include "BarControls.h"
#include "MainView.h"
#include "NodeFactory.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCString.h"
#include "support/CCNotificationCenter.h"

using namespace pel2d;
using pel2d::extension::CCControlButton;

namespace {

// Lays out one column of buttons for the panel's size and turns a press into notifications. A size
// change runs initUI, which makes the tool buttons once, replaces the plug-in buttons and places
// them all. A press, or a call from code such as toolBrush, enters the tool's handler: select
// moves the highlight to that button, then the handler posts the mode's notification, preceded by
// the bar's where it names one. Plug-in buttons appear only if the parent layer is already the
// MainView when the size is set.
const char* const kClassName = "ToolPanel";
const char* const kSeparatorImage = "tool_separator.png";
// The separator's height; its width is the button side.
constexpr float kSeparatorHeight = 2;
// The tool buttons from the bottom of the palette up, their images and tooltips.
const char* const kZoomImages[] = {"tool_canvaszoom.png", "tool_canvaszoom_selected.png", "Zoom & Pan"};
// Each row holds the normal image, the pressed image and the tooltip, in the order makeButton
// takes them.
const char* const kImageImages[] = {"tool_image.png", "tool_image_selected.png", "Effect"};
const char* const kTextImages[] = {"tool_text.png", "tool_text_selected.png", "Text"};
const char* const kPickColorImages[] = {"tool_pickcolor.png", "tool_pickcolor_selected.png", "Pick Color"};
const char* const kEraserImages[] = {"tool_eraser.png", "tool_eraser_selected.png", "Eraser"};
const char* const kBrushImages[] = {"tool_brush.png", "tool_brush_selected.png", "Brush Painting"};
const char* const kTransformImages[] = {"tool_transform.png", "tool_transform_selected.png", "Transform layer"};
const char* const kMoveImages[] = {"tool_move.png", "tool_move_selected.png", "Move layer"};

void post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

// Plug-ins may leave out an icon path or tooltip; an empty string stands in, so makeButton is not
// handed a null pointer.
const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

ToolPanel::ToolPanel()
    : m_pMoveBtn(nullptr),
      m_pTransformBtn(nullptr),
      m_pBrushBtn(nullptr),
      m_pEraserBtn(nullptr),
      m_pPickColorBtn(nullptr),
      m_pTextBtn(nullptr),
      m_pImageBtn(nullptr),
      m_pCanvasZoomBtn(nullptr),
      m_pSeparator(nullptr) {
    setClassName(kClassName);
}

ToolPanel::~ToolPanel() { removeAllChildren(); }

ToolPanel* ToolPanel::create() { return createAutoreleased<ToolPanel>(); }

// The done button is removed after the base class has set the size, so one present at that point
// goes too. The layout runs last and on every call, which makes setting the size again the way to
// pick up a changed number of plug-ins.
void ToolPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    removeButtonDone();
    initUI(size.width, size.height);
}

CCControlButton* ToolPanel::makeButton(const char* normal, const char* pressed, const char* tip,
                                       extension::SEL_CCControlHandler action) {
    CCControlButton* button = CCControlButton::create(BarControls::nineSlice(normal));
    // The pressed image belongs to the highlighted state, the same state select sets, so one image
    // serves both for a finger held down and for the chosen tool.
    button->setBackgroundSpriteForState(BarControls::nineSlice(pressed), extension::CCControlStateHighlighted);
    button->addTargetWithActionForControlEvents(
        this, action, extension::CCControlEventTouchUpInside | extension::CCControlEventTouchUpOutside);
    button->setTouchPriority(kTouchPriority);
    addChild(button, 1);
    addToolTip(button, tip);
    return button;
}

void ToolPanel::initUI(float w, float h) {
    auto* workspace = dynamic_cast<MainView*>(getParentLayer());
    // Without a MainView as parent, N is 0 and the plug-in loop below does not run, so workspace
    // needs no further null check there.
    const int N = workspace != nullptr ? workspace->getPluginCount() : 0;
    const float b = getPanelBarHeight();
    const float s = w - kButtonMargin;
    // The height left after the title bar b, the separator's 2 and N + 8 buttons is shared among N
    // + 10 gaps. With w = 60, h = 502, b = 20 and no plug-ins, s is 50 and g is (502 - 400 - 2 -
    // 20) / 10 = 8. The literal 2 here, and the step from 2 to 4 in the positions below, match
    // kSeparatorHeight and must change with it.
    const float g = (h - (N + 8) * s - 2 - b) / (N + 10);
    // Half of kButtonMargin lies on each side: a button of side 50 in a palette 60 wide is centred
    // at 30 and spans 5 to 55.
    const float x = s / 2 + 5;

    // The tool buttons and the separator are made by the first layout only. Later layouts just
    // resize and move them, so the chosen tool's highlight and the pointers in the members survive
    // a resize.
    if (m_pCanvasZoomBtn == nullptr) {
        m_pCanvasZoomBtn =
            makeButton(kZoomImages[0], kZoomImages[1], kZoomImages[2], cccontrol_selector(ToolPanel::onCanvasZoom));
        m_pImageBtn =
            makeButton(kImageImages[0], kImageImages[1], kImageImages[2], cccontrol_selector(ToolPanel::onImage));
        m_pTextBtn = makeButton(kTextImages[0], kTextImages[1], kTextImages[2], cccontrol_selector(ToolPanel::onText));
        m_pPickColorBtn = makeButton(kPickColorImages[0], kPickColorImages[1], kPickColorImages[2],
                                     cccontrol_selector(ToolPanel::onPickColor));
        m_pEraserBtn =
            makeButton(kEraserImages[0], kEraserImages[1], kEraserImages[2], cccontrol_selector(ToolPanel::onEraser));
        m_pBrushBtn =
            makeButton(kBrushImages[0], kBrushImages[1], kBrushImages[2], cccontrol_selector(ToolPanel::onBrush));
        m_pTransformBtn = makeButton(kTransformImages[0], kTransformImages[1], kTransformImages[2],
                                     cccontrol_selector(ToolPanel::onTransform));
        m_pMoveBtn =
            makeButton(kMoveImages[0], kMoveImages[1], kMoveImages[2], cccontrol_selector(ToolPanel::onLayerPos));
        m_pSeparator = BarControls::sprite(kSeparatorImage);
        addChild(m_pSeparator, 1);
    }

    // Positions are button centres, counted up from the bottom. With s = 50 and g = 8 the zoom
    // button is at 2 + 8 + 25 = 35 and the move button at 4 + 72 + 375 = 451. From the pick colour
    // button on, one more gap and the separator's 2 are added.
    const struct {
        CCControlButton* button;
        float y;
    } column[] = {
        {m_pCanvasZoomBtn, 2 + g + 0.5f * s},    {m_pImageBtn, 2 + 2 * g + 1.5f * s},
        {m_pTextBtn, 2 + 3 * g + 2.5f * s},      {m_pPickColorBtn, 4 + 5 * g + 3.5f * s},
        {m_pEraserBtn, 4 + 6 * g + 4.5f * s},    {m_pBrushBtn, 4 + 7 * g + 5.5f * s},
        {m_pTransformBtn, 4 + 8 * g + 6.5f * s}, {m_pMoveBtn, 4 + 9 * g + 7.5f * s},
    };
    for (const auto& item : column) {
        item.button->setPreferredSize(CCSize(s, s));
        item.button->setPosition(CCPoint(x, item.y));
    }
    const CCSize separator = m_pSeparator->getContentSize();
    // The scale stretches the image to the button side and to kSeparatorHeight, whatever its own
    // size: an image 100 wide gets 0.5 for a side of 50. An image without width or height keeps
    // scale 1, which avoids a division by zero.
    m_pSeparator->setScaleX(separator.width > 0 ? s / separator.width : 1);
    m_pSeparator->setScaleY(separator.height > 0 ? kSeparatorHeight / separator.height : 1);
    // The centre of the line, one gap from each neighbour: with s = 50 and g = 8 it is 185,
    // between the text button's top at 176 and the pick colour button's bottom at 194.
    m_pSeparator->setPosition(CCPoint(x, 3 + 4 * g + 3 * s));

    // The plug-in buttons are made for every layout: the previous ones go first.
    for (CCControlButton* button : m_vecPluginBtns) {
        removeChild(button, true);
    }
    // The removed buttons must not stay in the list, or getPluginButton would return them. A
    // pointer obtained from it is therefore good only until the next layout.
    m_vecPluginBtns.clear();
    for (int i = 0; i < N; ++i) {
        QV_PLUGIN_MODULE* module = workspace->getPluginAtIndex(i);
        const char* normal =
            module != nullptr && module->getNormalIconPath != nullptr ? module->getNormalIconPath() : nullptr;
        const char* pressed =
            module != nullptr && module->getSelectedIconPath != nullptr ? module->getSelectedIconPath() : nullptr;
        const char* tip = module != nullptr && module->getToolTip != nullptr ? module->getToolTip() : nullptr;
        CCControlButton* button =
            makeButton(orEmpty(normal), orEmpty(pressed), orEmpty(tip), cccontrol_selector(ToolPanel::onPlugin));
        // The tag is the link from button to plug-in: onPlugin reads it back as the index for
        // getPluginAtIndex.
        button->setTag(i);
        button->setPreferredSize(CCSize(s, s));
        // Continues the column above the move button: with s = 50 and g = 8 plug-in 0 is at 4 + 80
        // + 425 = 509, and each further one is g + s = 58 higher.
        button->setPosition(CCPoint(x, 4 + (10 + i) * g + (8.5f + i) * s));
        m_vecPluginBtns.push_back(button);
    }
}

CCControlButton* ToolPanel::getPluginButton(int i) const {
    // The sign is tested before the cast, since a negative index would become a huge unsigned one.
    return i >= 0 && i < static_cast<int>(m_vecPluginBtns.size()) ? m_vecPluginBtns[static_cast<size_t>(i)] : nullptr;
}

// ---- selecting a tool --------------------------------------------------------------------------

void ToolPanel::recoveryButtonStateNormal() {
    CCArray* children = getChildren();
    if (children == nullptr) {
        return;
    }
    // Walking the children covers tool and plug-in buttons alike without a list of them; the
    // separator fails the cast and is passed over.
    for (unsigned int i = 0; i < children->count(); ++i) {
        if (auto* button = dynamic_cast<CCControlButton*>(children->objectAtIndex(i))) {
            button->setHighlighted(false);
        }
    }
}

// A null sender, or one that is not a button, leaves the whole palette without a highlight.
void ToolPanel::select(CCObject* sender) {
    recoveryButtonStateNormal();
    // The button cleared its own highlight before it sent the release: this one stays, so the
    // chosen tool shows its pressed image until another is chosen.
    if (auto* button = dynamic_cast<CCControlButton*>(sender)) {
        button->setHighlighted(true);
    }
}

void ToolPanel::onCanvasZoom(CCObject* sender, unsigned int) {
    select(sender);
    post("notificationBarZoomAppear");
    post("notificationStateCanvasZoom");
}

void ToolPanel::onImage(CCObject* sender, unsigned int) {
    select(sender);
    post("notificationBarImageAppear");
    post("notificationStateImage");
    post("notificationBarImageAppear");
}

void ToolPanel::onText(CCObject* sender, unsigned int) {
    select(sender);
    post("notificationBarTextAppear");
    post("notificationStateText");
}

// Only the mode changes here; no notification asks for a bar.
void ToolPanel::onPickColor(CCObject* sender, unsigned int) {
    select(sender);
    post("notificationStatePickColor");
}

void ToolPanel::onEraser(CCObject* sender, unsigned int) {
    select(sender);
    post("notificationBarEraserAppear");
    post("notificationStateEraser");
}

void ToolPanel::onBrush(CCObject* sender, unsigned int) {
    select(sender);
    post("notificationBarBrushAppear");
    post("notificationStateDraw");
}

void ToolPanel::onTransform(CCObject* sender, unsigned int) {
    select(sender);
    post("notificationBarTransformAppear");
    post("notificationStateTransformLayer");
}

void ToolPanel::onLayerPos(CCObject* sender, unsigned int) {
    select(sender);
    post("notificationBarLayerPosAppear");
    post("notificationStateLayerPos");
}

void ToolPanel::onPlugin(CCObject* sender, unsigned int) {
    select(sender);
    auto* workspace = dynamic_cast<MainView*>(getParentLayer());
    auto* button = dynamic_cast<CCNode*>(sender);
    if (workspace == nullptr || button == nullptr) {
        return;
    }
    // The module is looked up at the press, not remembered from the layout. The highlight has
    // already moved by now, so a plug-in without a module or a name ends up highlighted with no
    // notification posted.
    QV_PLUGIN_MODULE* module = workspace->getPluginAtIndex(button->getTag());
    if (module == nullptr || module->getName == nullptr || module->getName() == nullptr) {
        return;
    }
    // The one notification here that carries an object: all plug-ins share its name, and the
    // plug-in's own name tells observers which was chosen.
    post("notificationStatePlugin", CCString::create(module->getName()));
}

void ToolPanel::onLayerZoom(CCObject*, unsigned int) { post("notificationStateLayerZoom"); }

// ---- selection from code -------------------------------------------------------------------------

void ToolPanel::toolBrush() { onBrush(m_pBrushBtn, extension::CCControlEventTouchUpInside); }

// These calls pass the member button as the sender, so the highlight moves as for a press. Before
// the first layout that pointer is null: select then highlights nothing, but the notifications
// still go out. The handlers ignore the event value.
void ToolPanel::toolEraser() { onEraser(m_pEraserBtn, extension::CCControlEventTouchUpInside); }

void ToolPanel::toolText() { onText(m_pTextBtn, extension::CCControlEventTouchUpInside); }

void ToolPanel::toolImage() { onImage(m_pImageBtn, extension::CCControlEventTouchUpInside); }

void ToolPanel::toolPickColor() { onPickColor(m_pPickColorBtn, extension::CCControlEventTouchUpInside); }

void ToolPanel::toolCanvasZoom() { onCanvasZoom(m_pCanvasZoomBtn, extension::CCControlEventTouchUpInside); }

// Goes around select because the palette has no play button to highlight.
void ToolPanel::toolPlay() {
    post("notificationPlay");
    post("notificationBarPlayAppear");
    post("notificationStateLayerPlay");
}
