// The push button: per-state looks, layout and the touch-to-event rules.
//
// Layout (needsLayout): the current label and background are hidden; the state's title, title
// colour, label and background are looked up (falling back to Normal); the background is sized
// to the title plus the margins (adjusting) or to its preferred size with non-positive sides
// taken from the title; the button's content size is the union of the two boxes, and both are
// centred in it and shown.
//
// Touches: began claims a touch inside an enabled button whose every ancestor is visible, pushes
// and highlights it and sends TouchDown; moves send TouchDragEnter / Inside / Exit / Outside as
// the touch crosses the box (a disabled, unpushed or selected button only loses its highlight);
// the end sends TouchUpInside or TouchUpOutside; a cancel sends TouchCancel.
#include "CCControlButton.h"

#include "CCControlUtils.h"
#include "actions/CCActionTransform.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCString.h"
#include "label_nodes/CCLabelBMFont.h"
#include "label_nodes/CCLabelTTF.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/CCPointExtension.h"

// Keeps a button's looks in four dictionaries keyed by control state and shows one entry of each
// at a time. The per-state setters edit those tables; needsLayout looks them up for m_eState and
// caches the result in m_currentTitle, m_currentTitleColor, m_titleLabel and m_backgroundSprite.
// The touch handlers change the look through setHighlighted, which moves m_eState, lays out and
// starts the zoom before the matching event is sent. The create functions all end in
// initWithLabelAndBackgroundSprite, which has to build the tables before a per-state setter can
// run.
NS_CC_EXT_BEGIN

namespace {

const float kZoomDuration = 0.05f;
const float kZoomedScale = 1.1f;

// A label class inherits the node and the protocol side by side, so getting from one to the other
// takes a run-time cross-cast. It yields NULL for a NULL node as well as for a node without the
// protocol, so callers need one test for both.
CCLabelProtocol* labelSide(CCNode* node) { return dynamic_cast<CCLabelProtocol*>(node); }

CCRGBAProtocol* colourSide(CCNode* node) { return dynamic_cast<CCRGBAProtocol*>(node); }

// Shared by the create functions, which differ just in the init call they pass as a lambda. On
// success the caller gets an autoreleased button and must retain it or add it to a parent to keep
// it.
template <class Init>
CCControlButton* createWith(Init init) {
    CCControlButton* button = new CCControlButton();
    if (init(button)) {
        button->autorelease();
        return button;
    }
    // Nobody else holds the new button yet, so it is deleted directly. The init rejects bad
    // arguments before it builds the tables, and the destructor's safe releases skip members that
    // are still NULL.
    delete button;
    return NULL;
}

// Retains the new table before releasing the old one, so that passing the table already in the
// slot cannot destroy it in between. Either side may be NULL.
void replaceRetained(CCDictionary*& slot, CCDictionary* table) {
    CC_SAFE_RETAIN(table);
    CC_SAFE_RELEASE(slot);
    slot = table;
}

}  // namespace

// The pointers start as NULL because the setters and the destructor release whatever they find in
// them. m_bParentInited starts false so that a needsLayout call arriving before the init has
// accepted its arguments does nothing.
CCControlButton::CCControlButton()
    : m_currentTitle(NULL),
      m_currentTitleColor(ccWHITE),
      m_doesAdjustBackgroundImage(false),
      m_titleLabel(NULL),
      m_backgroundSprite(NULL),
      m_zoomOnTouchDown(false),
      m_isPushed(false),
      m_bParentInited(false),
      m_titleDispatchTable(NULL),
      m_titleColorDispatchTable(NULL),
      m_titleLabelDispatchTable(NULL),
      m_backgroundSpriteDispatchTable(NULL),
      m_marginV(2),
      m_marginH(8) {}

// Drops the button's own references only; a label or background is also held by its dispatch table
// and by the node tree, each of which releases its share separately.
CCControlButton::~CCControlButton() {
    CC_SAFE_RELEASE(m_currentTitle);
    CC_SAFE_RELEASE(m_titleLabel);
    CC_SAFE_RELEASE(m_backgroundSprite);
    CC_SAFE_RELEASE(m_titleDispatchTable);
    CC_SAFE_RELEASE(m_titleColorDispatchTable);
    CC_SAFE_RELEASE(m_titleLabelDispatchTable);
    CC_SAFE_RELEASE(m_backgroundSpriteDispatchTable);
}

// creation ---------------------------------------------------------------------------------

CCControlButton* CCControlButton::create() {
    return createWith([](CCControlButton* b) { return b->init(); });
}

CCControlButton* CCControlButton::create(CCNode* label, CCScale9Sprite* backgroundSprite) {
    return createWith([label, backgroundSprite](CCControlButton* b) {
        return b->initWithLabelAndBackgroundSprite(label, backgroundSprite);
    });
}

CCControlButton* CCControlButton::create(std::string title, const char* fontName, float fontSize) {
    // Capturing the title by reference is sound because createWith runs the lambda before this
    // call returns.
    return createWith([&title, fontName, fontSize](CCControlButton* b) {
        return b->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    });
}

CCControlButton* CCControlButton::create(CCScale9Sprite* sprite) {
    return createWith([sprite](CCControlButton* b) { return b->initWithBackgroundSprite(sprite); });
}

bool CCControlButton::init() {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", "Helvetica", 12), CCScale9Sprite::create());
}

bool CCControlButton::initWithTitleAndFontNameAndFontSize(std::string title, const char* fontName, float fontSize) {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create(title.c_str(), fontName, fontSize),
                                            CCScale9Sprite::create());
}

bool CCControlButton::initWithBackgroundSprite(CCScale9Sprite* sprite) {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", "Arial", 30), sprite);
}

// Builds the tables, sets the defaults and then registers the label and background as the Normal
// entries, on which every other state falls back. Returns false, leaving the tables unbuilt, when
// an argument is NULL or the node lacks either protocol.
bool CCControlButton::initWithLabelAndBackgroundSprite(CCNode* node, CCScale9Sprite* backgroundSprite) {
    if (!CCControl::init()) {
        return false;
    }
    // the title label must show a string and a colour
    if (node == NULL || backgroundSprite == NULL || labelSide(node) == NULL || colourSide(node) == NULL) {
        return false;
    }
    // Opens needsLayout, which the setters below call repeatedly. From here to the creation of the
    // tables nothing may trigger a layout that expects entries in them.
    m_bParentInited = true;

    m_titleDispatchTable = new CCDictionary();
    m_titleColorDispatchTable = new CCDictionary();
    m_titleLabelDispatchTable = new CCDictionary();
    m_backgroundSpriteDispatchTable = new CCDictionary();

    setTouchEnabled(true);
    m_isPushed = false;
    m_zoomOnTouchDown = true;
    CC_SAFE_RELEASE_NULL(m_currentTitle);
    m_doesAdjustBackgroundImage = true;
    // With empty tables every lookup gives NULL, so this pass just leaves the button with no
    // label, no background and an empty box.
    needsLayout();

    setPreferredSize(CCSizeZero);
    setAnchorPoint(ccp(0.5f, 0.5f));
    ignoreAnchorPointForPosition(false);

    setTitleLabel(node);
    setBackgroundSprite(backgroundSprite);

    setColor(ccWHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // The node's string and colour are stored before the node itself is registered. Layout paints
    // the registered label with the colour from the table, white when there is none, so
    // registering first would overwrite a red label with white before its colour had been read.
    setTitleForState(CCString::create(labelSide(node)->getString()), CCControlStateNormal);
    setTitleColorForState(colourSide(node)->getColor(), CCControlStateNormal);
    setTitleLabelForState(node, CCControlStateNormal);
    setBackgroundSpriteForState(backgroundSprite, CCControlStateNormal);

    // Layouts up to this point apply whatever anchor m_labelAnchorPoint held before, overriding
    // the centred one that setTitleLabelForState gives the label. Storing the centre here and
    // laying out once more brings label and background onto the same middle point.
    setLabelAnchorPoint(ccp(0.5f, 0.5f));
    needsLayout();
    return true;
}

// state ------------------------------------------------------------------------------------

void CCControlButton::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    needsLayout();
}

void CCControlButton::setSelected(bool enabled) {
    CCControl::setSelected(enabled);
    needsLayout();
}

// Every highlight change passes through here, so state, look and zoom move together. Turning the
// highlight off selects the Normal look.
void CCControlButton::setHighlighted(bool enabled) {
    m_eState = enabled ? CCControlStateHighlighted : CCControlStateNormal;
    CCControl::setHighlighted(enabled);

    // A zoom still running from the last change is stopped first; otherwise two actions would
    // drive the scale at once. The tag finds that action without touching others running on the
    // button.
    CCAction* zoom = getActionByTag(kZoomActionTag);
    if (zoom != NULL) {
        stopAction(zoom);
    }
    needsLayout();
    if (m_zoomOnTouchDown) {
        // A selected or disabled button is sent to 1.0 even while highlighted. CCScaleTo aims at
        // an absolute scale, so with zooming on, a scale set on the button from outside is
        // replaced by 1.0 or 1.1 at the next highlight change.
        float scale = isHighlighted() && isEnabled() && !isSelected() ? kZoomedScale : 1.0f;
        CCAction* action = CCScaleTo::create(kZoomDuration, scale);
        action->setTag(kZoomActionTag);
        runAction(action);
    }
}

// simple properties ------------------------------------------------------------------------

CCString* CCControlButton::getCurrentTitle() { return m_currentTitle; }
// The reference points at the member itself, so it follows later layouts and is valid only as long
// as the button lives; copy the colour to keep it.
const ccColor3B& CCControlButton::getCurrentTitleColor() { return m_currentTitleColor; }
CCNode* CCControlButton::getTitleLabel() { return m_titleLabel; }

// needsLayout calls this with the label it looked up for the state. It swaps the reference only:
// the node becomes a child, and so gets drawn, through setTitleLabelForState.
void CCControlButton::setTitleLabel(CCNode* label) {
    CC_SAFE_RETAIN(label);
    CC_SAFE_RELEASE(m_titleLabel);
    m_titleLabel = label;
}

CCScale9Sprite* CCControlButton::getBackgroundSprite() { return m_backgroundSprite; }

void CCControlButton::setBackgroundSprite(CCScale9Sprite* sprite) {
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(m_backgroundSprite);
    m_backgroundSprite = sprite;
}

CCSize CCControlButton::getPreferredSize() { return m_preferredSize; }

// Chooses the sizing mode as well as the size. One non-zero side is enough to leave the adjusting
// mode: with (100, 0) and a 60 x 20 title, layout gives a background of 100 x 20, the missing
// height coming from the title without margins.
void CCControlButton::setPreferredSize(CCSize size) {
    if (size.width == 0 && size.height == 0) {
        m_doesAdjustBackgroundImage = true;
    } else {
        m_doesAdjustBackgroundImage = false;
        CCDictElement* element = NULL;
        // Each sprite gets its own copy because needsLayout asks the shown sprite for its
        // preferred size and does not read m_preferredSize.
        CCDICT_FOREACH(m_backgroundSpriteDispatchTable, element) {
            static_cast<CCScale9Sprite*>(element->getObject())->setPreferredSize(size);
        }
    }
    m_preferredSize = size;
    needsLayout();
}

bool CCControlButton::getZoomOnTouchDown() { return m_zoomOnTouchDown; }
void CCControlButton::setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }
CCPoint CCControlButton::getLabelAnchorPoint() { return m_labelAnchorPoint; }

// The anchor is remembered as well as applied, since every layout sets it again on the label held
// at that moment.
void CCControlButton::setLabelAnchorPoint(CCPoint point) {
    m_labelAnchorPoint = point;
    if (m_titleLabel != NULL) {
        m_titleLabel->setAnchorPoint(point);
    }
}

CCDictionary* CCControlButton::getTitleDispatchTable() { return m_titleDispatchTable; }
// Installing a table does not lay the button out; its entries show up at the next needsLayout. The
// getters accept a NULL table, but setTitleForState writes to it without a test and needs a real
// one.
void CCControlButton::setTitleDispatchTable(CCDictionary* table) { replaceRetained(m_titleDispatchTable, table); }
CCDictionary* CCControlButton::getTitleColorDispatchTable() { return m_titleColorDispatchTable; }
void CCControlButton::setTitleColorDispatchTable(CCDictionary* table) {
    replaceRetained(m_titleColorDispatchTable, table);
}
CCDictionary* CCControlButton::getTitleLabelDispatchTable() { return m_titleLabelDispatchTable; }
// Labels in a table installed this way are not added as children here, unlike those passed to
// setTitleLabelForState, so the caller has to see to that.
void CCControlButton::setTitleLabelDispatchTable(CCDictionary* table) {
    replaceRetained(m_titleLabelDispatchTable, table);
}
CCDictionary* CCControlButton::getBackgroundSpriteDispatchTable() { return m_backgroundSpriteDispatchTable; }
void CCControlButton::setBackgroundSpriteDispatchTable(CCDictionary* table) {
    replaceRetained(m_backgroundSpriteDispatchTable, table);
}

int CCControlButton::getVerticalMargin() { return m_marginV; }
int CCControlButton::getHorizontalOrigin() { return m_marginH; }

// The margins count only in the adjusting mode, where each is added on both sides of the title.
// Note the order: horizontal first.
void CCControlButton::setMargins(int marginH, int marginV) {
    m_marginV = marginV;
    m_marginH = marginH;
    needsLayout();
}

// Overrides the mode that setPreferredSize picked, until the next setPreferredSize call picks it
// again.
void CCControlButton::setAdjustBackgroundImage(bool adjustBackgroundImage) {
    m_doesAdjustBackgroundImage = adjustBackgroundImage;
    needsLayout();
}

bool CCControlButton::doesAdjustBackgroundImage() { return m_doesAdjustBackgroundImage; }

GLubyte CCControlButton::getOpacity() { return CCLayerRGBA::getOpacity(); }

void CCControlButton::setOpacity(GLubyte opacity) {
    CCLayerRGBA::setOpacity(opacity);
    CCDictElement* element = NULL;
    // Hidden backgrounds of other states are included, so a state change does not make the opacity
    // jump.
    CCDICT_FOREACH(m_backgroundSpriteDispatchTable, element) {
        static_cast<CCScale9Sprite*>(element->getObject())->setOpacity(opacity);
    }
}

// per-state looks --------------------------------------------------------------------------

CCString* CCControlButton::getTitleForState(CCControlState state) {
    if (m_titleDispatchTable == NULL) {
        return NULL;
    }
    CCString* title = static_cast<CCString*>(m_titleDispatchTable->objectForKey(static_cast<long>(state)));
    if (title != NULL) {
        return title;
    }
    return static_cast<CCString*>(m_titleDispatchTable->objectForKey(static_cast<long>(CCControlStateNormal)));
}

void CCControlButton::setTitleForState(CCString* title, CCControlState state) {
    // Removing first means that a NULL title simply clears the entry, after which the state shows
    // the Normal title again.
    m_titleDispatchTable->removeObjectForKey(static_cast<long>(state));
    if (title != NULL) {
        m_titleDispatchTable->setObject(title, static_cast<long>(state));
    }
    // Another state's entry is not on screen, so it can wait: the layout that comes with a state
    // change will look it up.
    if (getState() == state) {
        needsLayout();
    }
}

const ccColor3B CCControlButton::getTitleColorForState(CCControlState state) {
    if (m_titleColorDispatchTable == NULL) {
        return ccWHITE;
    }
    CCColor3bObject* colour =
        static_cast<CCColor3bObject*>(m_titleColorDispatchTable->objectForKey(static_cast<long>(state)));
    if (colour == NULL) {
        colour = static_cast<CCColor3bObject*>(
            m_titleColorDispatchTable->objectForKey(static_cast<long>(CCControlStateNormal)));
    }
    // White is the last resort, when neither the state nor Normal has an entry. The colour is
    // returned by value, so it stays valid if the table changes.
    return colour != NULL ? colour->value : ccWHITE;
}

void CCControlButton::setTitleColorForState(ccColor3B color, CCControlState state) {
    m_titleColorDispatchTable->removeObjectForKey(static_cast<long>(state));
    // A CCDictionary holds objects, so the plain colour is wrapped in one. The table's reference
    // keeps the autoreleased wrapper alive.
    m_titleColorDispatchTable->setObject(CCColor3bObject::create(color), static_cast<long>(state));
    if (getState() == state) {
        needsLayout();
    }
}

CCNode* CCControlButton::getTitleLabelForState(CCControlState state) {
    if (m_titleLabelDispatchTable == NULL) {
        return NULL;
    }
    CCNode* label = static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(static_cast<long>(state)));
    if (label != NULL) {
        return label;
    }
    return static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(static_cast<long>(CCControlStateNormal)));
}

// Replaces the state's label both in the table and among the children; NULL just removes it. Give
// each state its own node: one already registered for another state has a parent, and CCNode
// asserts against adding such a child again.
void CCControlButton::setTitleLabelForState(CCNode* titleLabel, CCControlState state) {
    CCNode* previous = static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(static_cast<long>(state)));
    if (previous != NULL) {
        // The child is removed while the table still holds a reference, so the pointer is valid
        // throughout the call.
        removeChild(previous, true);
        m_titleLabelDispatchTable->removeObjectForKey(static_cast<long>(state));
    }
    if (titleLabel != NULL) {
        m_titleLabelDispatchTable->setObject(titleLabel, static_cast<long>(state));
        // A label stays hidden until needsLayout picks it; without this the labels of several
        // states would be drawn over each other.
        titleLabel->setVisible(false);
        titleLabel->setAnchorPoint(ccp(0.5f, 0.5f));
        // Order 1 puts labels in front of the backgrounds, which are added with their own order, 0
        // by default.
        addChild(titleLabel, 1);
    }
    if (getState() == state) {
        needsLayout();
    }
}

// Gives the state a label of its own, filled with the title it currently resolves to, possibly the
// Normal one. The new label starts at size 12, so call setTitleTTFSizeForState after this, not
// before.
void CCControlButton::setTitleTTFForState(const char* fntFile, CCControlState state) {
    CCString* title = getTitleForState(state);
    setTitleLabelForState(CCLabelTTF::create(title != NULL ? title->getCString() : "", fntFile, 12), state);
}

const char* CCControlButton::getTitleTTFForState(CCControlState state) {
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    return label != NULL ? label->getFontName() : "";
}

void CCControlButton::setTitleTTFSizeForState(float size, CCControlState state) {
    // The lookup may fall back to the Normal label. Sizing a state without its own label therefore
    // changes the text of all states that share that label. A label of another kind, such as a
    // bitmap font, is left alone.
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    if (label != NULL) {
        label->setFontSize(size);
    }
}

float CCControlButton::getTitleTTFSizeForState(CCControlState state) {
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    return label != NULL ? label->getFontSize() : 0;
}

void CCControlButton::setTitleBMFontForState(const char* fntFile, CCControlState state) {
    CCString* title = getTitleForState(state);
    setTitleLabelForState(CCLabelBMFont::create(title != NULL ? title->getCString() : "", fntFile), state);
}

const char* CCControlButton::getTitleBMFontForState(CCControlState state) {
    // The cast also filters by kind: a state whose label is a TTF one reports an empty name here,
    // and the TTF getters do the reverse with an empty name or 0.
    CCLabelBMFont* label = dynamic_cast<CCLabelBMFont*>(getTitleLabelForState(state));
    return label != NULL ? label->getFntFile() : "";
}

CCScale9Sprite* CCControlButton::getBackgroundSpriteForState(CCControlState state) {
    if (m_backgroundSpriteDispatchTable == NULL) {
        return NULL;
    }
    CCScale9Sprite* sprite =
        static_cast<CCScale9Sprite*>(m_backgroundSpriteDispatchTable->objectForKey(static_cast<long>(state)));
    if (sprite != NULL) {
        return sprite;
    }
    return static_cast<CCScale9Sprite*>(
        m_backgroundSpriteDispatchTable->objectForKey(static_cast<long>(CCControlStateNormal)));
}

// Works like setTitleLabelForState, including the rule of one node per state, and additionally
// passes on the preferred size.
void CCControlButton::setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state) {
    CCScale9Sprite* previous =
        static_cast<CCScale9Sprite*>(m_backgroundSpriteDispatchTable->objectForKey(static_cast<long>(state)));
    if (previous != NULL) {
        removeChild(previous, true);
        m_backgroundSpriteDispatchTable->removeObjectForKey(static_cast<long>(state));
    }
    if (sprite != NULL) {
        m_backgroundSpriteDispatchTable->setObject(sprite, static_cast<long>(state));
        sprite->setVisible(false);
        sprite->setAnchorPoint(ccp(0.5f, 0.5f));
        addChild(sprite);
        // setPreferredSize reaches only the sprites registered when it is called, so one added
        // later has to be given the size here.
        if (m_preferredSize.width != 0 || m_preferredSize.height != 0) {
            sprite->setPreferredSize(m_preferredSize);
        }
    }
    if (getState() == state) {
        needsLayout();
    }
}

void CCControlButton::setBackgroundSpriteFrameForState(CCSpriteFrame* spriteFrame, CCControlState state) {
    setBackgroundSpriteForState(CCScale9Sprite::createWithSpriteFrame(spriteFrame), state);
}

// layout -----------------------------------------------------------------------------------

void CCControlButton::needsLayout() {
    if (!m_bParentInited) {
        return;
    }
    if (m_titleLabel != NULL) {
        m_titleLabel->setVisible(false);
    }
    if (m_backgroundSprite != NULL) {
        m_backgroundSprite->setVisible(false);
    }
    setLabelAnchorPoint(m_labelAnchorPoint);

    CCString* title = getTitleForState(m_eState);
    // The lookup often returns the title already held, so it is retained before the old reference
    // is released.
    CC_SAFE_RETAIN(title);
    CC_SAFE_RELEASE(m_currentTitle);
    m_currentTitle = title;
    m_currentTitleColor = getTitleColorForState(m_eState);

    // A provisional centre taken from the old content size. Its value is unimportant, but both
    // nodes must share it: the union below measures their boxes where they stand, and a leftover
    // position would make it too large.
    CCPoint centre = ccp(getContentSize().width / 2, getContentSize().height / 2);
    setTitleLabel(getTitleLabelForState(m_eState));
    if (m_titleLabel != NULL) {
        CCLabelProtocol* label = labelSide(m_titleLabel);
        if (label != NULL && m_currentTitle != NULL) {
            // The text goes in before the size is read further down, because the label's bounding
            // box depends on it. With no title at all the label keeps the string it had.
            label->setString(m_currentTitle->getCString());
        }
        CCRGBAProtocol* rgba = colourSide(m_titleLabel);
        if (rgba != NULL) {
            rgba->setColor(m_currentTitleColor);
        }
        m_titleLabel->setPosition(centre);
    }

    setBackgroundSprite(getBackgroundSpriteForState(m_eState));
    if (m_backgroundSprite != NULL) {
        m_backgroundSprite->setPosition(centre);
    }

    CCSize titleSize = m_titleLabel != NULL ? m_titleLabel->boundingBox().size : CCSizeZero;
    if (m_backgroundSprite != NULL) {
        // With the default margins of 8 and 2, a 60 x 20 title gives a background of 76 x 24, that
        // is 60 + 2 * 8 by 20 + 2 * 2.
        if (m_doesAdjustBackgroundImage) {
            m_backgroundSprite->setContentSize(
                CCSizeMake(titleSize.width + m_marginH * 2, titleSize.height + m_marginV * 2));
        } else {
            CCSize preferred = m_backgroundSprite->getPreferredSize();
            if (preferred.width <= 0) {
                preferred.width = titleSize.width;
            }
            if (preferred.height <= 0) {
                preferred.height = titleSize.height;
            }
            m_backgroundSprite->setContentSize(preferred);
        }
    }

    CCRect labelBox = m_titleLabel != NULL ? m_titleLabel->boundingBox() : CCRectZero;
    CCRect backgroundBox = m_backgroundSprite != NULL ? m_backgroundSprite->boundingBox() : CCRectZero;
    // Around one centre the union is the larger width by the larger height: a 60 x 20 label on a
    // 76 x 24 background gives 76 x 24, and on a fixed 40 x 30 one it gives 60 x 30. The title can
    // thus stick out of a small background and still count as part of the button.
    CCRect maxRect = CCControlUtils::CCRectUnion(labelBox, backgroundBox);
    setContentSize(CCSizeMake(maxRect.size.width, maxRect.size.height));

    CCPoint newCentre = ccp(getContentSize().width / 2, getContentSize().height / 2);
    if (m_titleLabel != NULL) {
        m_titleLabel->setPosition(newCentre);
        m_titleLabel->setVisible(true);
    }
    if (m_backgroundSprite != NULL) {
        m_backgroundSprite->setPosition(newCentre);
        m_backgroundSprite->setVisible(true);
    }
}

// touches ----------------------------------------------------------------------------------

bool CCControlButton::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    if (!isTouchInside(pTouch) || !isEnabled() || !isVisible() || !hasVisibleParents()) {
        return false;
    }
    m_isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(CCControlEventTouchDown);
    return true;
}

void CCControlButton::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    if (!isEnabled() || !isPushed() || isSelected()) {
        // Testing first avoids a new layout and a restarted zoom on every further move.
        if (isHighlighted()) {
            setHighlighted(false);
        }
        return;
    }
    // The highlight doubles as the memory of where the last move was. A touch that leaves, moves
    // on outside, returns and moves again sends DragExit, DragOutside, DragEnter and DragInside.
    // m_isPushed stays true throughout, which is what lets the return highlight the button again.
    bool inside = isTouchInside(pTouch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(CCControlEventTouchDragEnter);
    } else if (inside && isHighlighted()) {
        sendActionsForControlEvents(CCControlEventTouchDragInside);
    } else if (!inside && isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(CCControlEventTouchDragExit);
    } else {
        sendActionsForControlEvents(CCControlEventTouchDragOutside);
    }
}

void CCControlButton::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    // Pushed flag and highlight are cleared before the event, so a handler that changes the
    // button's state or look is not overruled afterwards. The inside test also runs after the
    // layout has returned to the Normal look.
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(pTouch) ? CCControlEventTouchUpInside : CCControlEventTouchUpOutside);
}

void CCControlButton::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) {
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(CCControlEventTouchCancel);
}

NS_CC_EXT_END
