// The on/off switch and its drawing node.
//
// Composing the strip (CCControlSwitchSprite::needsLayout): the on image, the off image and the
// thumb are placed by the slider offset, the labels beside the thumb; the on and off images and
// the labels are drawn into a new off-screen texture of the mask's size, which becomes the
// sprite's texture (shown upside down, as off-screen textures are). draw() blends that texture
// through the mask on a second texture unit.
#include "CCControlSwitch.h"

#include <cstddef>

#include "ccShaderEx_SwitchMask_frag.h"
#include "label_nodes/CCLabelTTF.h"
#include "misc_nodes/CCRenderTexture.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "shaders/ccShaders.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"
#include "touch_dispatcher/CCTouch.h"

// Builds and runs a two-state switch from two classes: the control takes touches and holds the
// on/off flag, and its sprite holds the strip's offset and paints it. A touch turns finger
// movement into an offset through setSliderXPosition, and the end of the touch goes through setOn,
// which picks an end position, starts a tween and notifies listeners. Tween steps come back
// through updateTweenAction into the same setter, so every offset set there is clamped and the
// strip composed again. Initialisation must have succeeded before setOn or the touch methods run,
// since they use the sprite without testing it.
NS_CC_EXT_BEGIN

namespace {

const float kSlideDuration = 0.2f;
// Marks the slide so that setOn can stop a running one without disturbing other actions on the
// sprite.
const int kSlideActionTag = 0x5c17c4;
const GLubyte kDisabledOpacity = 128;
const char* const kSliderXPositionKey = "sliderXPosition";

// Swaps an owned reference. The new value is retained before the old one is released, so that
// setting the object already held cannot destroy it in between; null is accepted on either side.
template <class T>
void replaceRetained(T*& slot, T* value) {
    CC_SAFE_RETAIN(value);
    CC_SAFE_RELEASE(slot);
    slot = value;
}

}  // namespace

// the drawing node ---------------------------------------------------------------------------

CCControlSwitchSprite::CCControlSwitchSprite()
    : m_fSliderXPosition(0.0f),
      m_fOnPosition(0.0f),
      m_fOffPosition(0.0f),
      m_pMaskTexture(NULL),
      m_uTextureLocation(0),
      m_uMaskLocation(0),
      m_pOnSprite(NULL),
      m_pOffSprite(NULL),
      m_ThumbSprite(NULL),
      m_pOnLabel(NULL),
      m_pOffLabel(NULL) {}

CCControlSwitchSprite::~CCControlSwitchSprite() {
    CC_SAFE_RELEASE(m_pOnSprite);
    CC_SAFE_RELEASE(m_pOffSprite);
    CC_SAFE_RELEASE(m_ThumbSprite);
    CC_SAFE_RELEASE(m_pOnLabel);
    CC_SAFE_RELEASE(m_pOffLabel);
    CC_SAFE_RELEASE(m_pMaskTexture);
}

// This setter and the five below only exchange the reference. The picture on screen keeps the old
// piece until needsLayout runs again.
void CCControlSwitchSprite::setMaskTexture(CCTexture2D* texture) { replaceRetained(m_pMaskTexture, texture); }
void CCControlSwitchSprite::setOnSprite(CCSprite* sprite) { replaceRetained(m_pOnSprite, sprite); }
void CCControlSwitchSprite::setOffSprite(CCSprite* sprite) { replaceRetained(m_pOffSprite, sprite); }
void CCControlSwitchSprite::setThumbSprite(CCSprite* sprite) { replaceRetained(m_ThumbSprite, sprite); }
void CCControlSwitchSprite::setOnLabel(CCLabelTTF* label) { replaceRetained(m_pOnLabel, label); }
void CCControlSwitchSprite::setOffLabel(CCLabelTTF* label) { replaceRetained(m_pOffLabel, label); }

bool CCControlSwitchSprite::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                               CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    // The mask, both images and the thumb are required because needsLayout reads their sizes
    // unconditionally; the labels may be null. The mask's texture only serves to get the sprite
    // started, as needsLayout replaces it with the composed strip.
    if (maskSprite == NULL || onSprite == NULL || offSprite == NULL || thumbSprite == NULL ||
        maskSprite->getTexture() == NULL || !initWithTexture(maskSprite->getTexture())) {
        return false;
    }
    m_fOnPosition = 0;
    // The off position is negative: it moves the strip left until the thumb, centred on the seam
    // between the images, sits half its width from the left edge. With an on image 100 wide and a
    // thumb 40 wide it is -100 + 20 = -80, which puts the thumb's centre at 100 - 80 = 20.
    m_fOffPosition = -onSprite->getContentSize().width + thumbSprite->getContentSize().width / 2;
    m_fSliderXPosition = m_fOnPosition;

    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);
    // The thumb is a child and is not painted into the strip's texture, so it is drawn over the
    // masked picture and is not cut by the mask.
    addChild(m_ThumbSprite);

    // The mask needs its own reference: the sprite's texture slot is about to be taken over by the
    // strip.
    setMaskTexture(maskSprite->getTexture());
    CCGLProgram* program = new CCGLProgram();
    program->initWithVertexShaderByteArray(ccPositionTextureColor_vert, ccExSwitchMask_frag);
    setShaderProgram(program);
    // The node keeps the program alive from here, so the reference from new is given up while the
    // pointer is still used below.
    program->release();
    // Attribute slots have to be bound before link(), because OpenGL applies the bindings only
    // when linking; uniform locations can be asked for only afterwards.
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    program->addAttribute(kCCAttributeNameColor, kCCVertexAttrib_Color);
    program->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    program->link();
    program->updateUniforms();
    m_uTextureLocation = glGetUniformLocation(program->getProgram(), "u_texture");
    m_uMaskLocation = glGetUniformLocation(program->getProgram(), "u_mask");

    setContentSize(m_pMaskTexture->getContentSize());
    needsLayout();
    return true;
}

void CCControlSwitchSprite::updateTweenAction(float value, const char* key) { setSliderXPosition(value); }

void CCControlSwitchSprite::setSliderXPosition(float sliderXPosition) {
    // With the positions -80 and 0, an offset of -95 becomes -80 and one of 12 becomes 0, so a
    // finger that runs past the end cannot pull the strip out of the mask.
    if (sliderXPosition <= m_fOffPosition) {
        sliderXPosition = m_fOffPosition;  // fully off
    } else if (sliderXPosition >= m_fOnPosition) {
        sliderXPosition = m_fOnPosition;  // fully on
    }
    m_fSliderXPosition = sliderXPosition;
    needsLayout();
}

// Needs both images, the thumb and the mask to be set. Each call makes a new off-screen texture,
// so every drag event and tween step pays for one.
void CCControlSwitchSprite::needsLayout() {
    const CCSize onSize = m_pOnSprite->getContentSize();
    const CCSize offSize = m_pOffSprite->getContentSize();
    const CCSize maskSize = m_pMaskTexture->getContentSize();
    const float thumbWidth = m_ThumbSprite->getContentSize().width;

    // All three positions hang on the same offset. For an on image 100 wide and an offset of -30,
    // the on image is centred at 20, the seam and the thumb lie at 70, and the off image starts
    // there.
    m_pOnSprite->setPosition(ccp(onSize.width / 2 + m_fSliderXPosition, onSize.height / 2));
    m_pOffSprite->setPosition(ccp(onSize.width + offSize.width / 2 + m_fSliderXPosition, offSize.height / 2));
    m_ThumbSprite->setPosition(ccp(onSize.width + m_fSliderXPosition, maskSize.height / 2));
    if (m_pOnLabel != NULL) {
        // The labels are moved a sixth of the thumb's width away from it, left for on and right
        // for off, which offsets the part of each image that the thumb covers.
        m_pOnLabel->setPosition(ccp(m_pOnSprite->getPosition().x - thumbWidth / 6, onSize.height / 2));
    }
    if (m_pOffLabel != NULL) {
        m_pOffLabel->setPosition(ccp(m_pOffSprite->getPosition().x + thumbWidth / 6, offSize.height / 2));
    }

    CCRenderTexture* rt = CCRenderTexture::create(static_cast<int>(maskSize.width), static_cast<int>(maskSize.height));
    if (rt == NULL) {
        // Without a render target the pieces have moved but the sprite goes on showing its former
        // texture.
        return;
    }
    // Between begin() and end() drawing goes to the off-screen texture. The images and labels are
    // not children of this node, so they have to be visited by hand here.
    rt->begin();
    m_pOnSprite->visit();
    m_pOffSprite->visit();
    if (m_pOnLabel != NULL) {
        m_pOnLabel->visit();
    }
    if (m_pOffLabel != NULL) {
        m_pOffLabel->visit();
    }
    rt->end();

    setTexture(rt->getSprite()->getTexture());
    setTextureRect(CCRectMake(0, 0, maskSize.width, maskSize.height));  // coordinates for the new texture
    setFlipY(true);
}

void CCControlSwitchSprite::draw() {
    ccGLEnable(m_eGLServerState);
    // The program must be in use before its uniforms are set, since glUniform calls act on the
    // current program.
    getShaderProgram()->use();
    getShaderProgram()->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    ccGLBindTexture2DN(0, getTexture()->getName());
    glUniform1i(m_uTextureLocation, 0);
    ccGLBindTexture2DN(1, m_pMaskTexture->getName());
    glUniform1i(m_uMaskLocation, 1);

    // With no buffer bound, the attribute pointers below are taken as addresses in client memory,
    // here the sprite's own quad; with one bound they would be read as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(&m_sQuad);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    // GL_TRUE scales the colour bytes from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    CC_INCREMENT_GL_DRAWS(1);
    // The mask was bound on unit 1, so unit 0 is made active again for code that binds a texture
    // without choosing a unit.
    glActiveTexture(GL_TEXTURE0);
}

// the control ------------------------------------------------------------------------------

CCControlSwitch::CCControlSwitch()
    : m_pSwitchSprite(NULL), m_fInitialTouchXPosition(0.0f), m_bMoved(false), m_bOn(false) {}

CCControlSwitch::~CCControlSwitch() { CC_SAFE_RELEASE(m_pSwitchSprite); }

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite) {
    return create(maskSprite, onSprite, offSprite, thumbSprite, NULL, NULL);
}

CCControlSwitch* CCControlSwitch::create(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    CCControlSwitch* control = new CCControlSwitch();
    if (control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel)) {
        control->autorelease();
        return control;
    }
    // A control that failed to initialise was never autoreleased, so it is deleted directly.
    delete control;
    return NULL;
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* maskSprite, CCSprite* onSprite, CCSprite* offSprite,
                                         CCSprite* thumbSprite, CCLabelTTF* onLabel, CCLabelTTF* offLabel) {
    if (!CCControl::init()) {
        return false;
    }
    setTouchEnabled(true);
    // Matches the sprite, which starts out at its on position; no event is sent for this first
    // state.
    m_bOn = true;

    CCControlSwitchSprite* sprite = new CCControlSwitchSprite();
    if (!sprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel)) {
        sprite->release();
        return false;
    }
    // The reference from new is kept by the control and released in the destructor, apart from the
    // one held by the child list.
    m_pSwitchSprite = sprite;
    // Puts the strip's lower left corner at the control's origin: a 120 by 40 sprite goes to (60,
    // 20). Touch positions in the control's space then run from 0 to the strip's width, which
    // ccTouchEnded relies on.
    m_pSwitchSprite->setPosition(
        ccp(m_pSwitchSprite->getContentSize().width / 2, m_pSwitchSprite->getContentSize().height / 2));
    addChild(m_pSwitchSprite);

    ignoreAnchorPointForPosition(false);
    setAnchorPoint(ccp(0.5f, 0.5f));
    setContentSize(m_pSwitchSprite->getContentSize());
    return true;
}

void CCControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

void CCControlSwitch::setOn(bool isOn, bool animated) {
    m_bOn = isOn;
    float target = m_bOn ? m_pSwitchSprite->getOnPosition() : m_pSwitchSprite->getOffPosition();
    // a slide still under way gives way to the new one
    m_pSwitchSprite->stopActionByTag(kSlideActionTag);
    if (animated) {
        // The tween starts from the present offset, so a slide that was interrupted or a strip
        // released in mid-drag moves on without a jump.
        CCAction* slide =
            CCActionTween::create(kSlideDuration, kSliderXPositionKey, m_pSwitchSprite->getSliderXPosition(), target);
        slide->setTag(kSlideActionTag);
        m_pSwitchSprite->runAction(slide);
    } else {
        m_pSwitchSprite->setSliderXPosition(target);
    }
    // Sent at once, even when the flag keeps its value. When animated, listeners already read the
    // new state from isOn() while the strip is still travelling.
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlSwitch::setEnabled(bool enabled) {
    m_bEnabled = enabled;
    // The test allows a call before the sprite has been made.
    if (m_pSwitchSprite != NULL) {
        m_pSwitchSprite->setOpacity(enabled ? 255 : kDisabledOpacity);
    }
}

CCPoint CCControlSwitch::locationFromTouch(CCTouch* pTouch) { return convertToNodeSpace(pTouch->getLocation()); }

bool CCControlSwitch::ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent) {
    if (!isTouchInside(pTouch) || !isEnabled() || !isVisible()) {
        return false;
    }
    m_bMoved = false;
    CCPoint location = locationFromTouch(pTouch);
    // Remembers where the finger holds the strip, so it does not jump on the first move. A touch
    // at 90 with the offset 0 stores 90; moving to 50 then gives an offset of -40.
    m_fInitialTouchXPosition = location.x - m_pSwitchSprite->getSliderXPosition();
    m_pSwitchSprite->getThumbSprite()->setColor(ccGRAY);
    m_pSwitchSprite->needsLayout();
    return true;
}

void CCControlSwitch::ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent) {
    CCPoint location = locationFromTouch(pTouch);
    // A single move event is enough to make the touch a drag, whatever its distance.
    m_bMoved = true;
    m_pSwitchSprite->setSliderXPosition(location.x - m_fInitialTouchXPosition);
}

void CCControlSwitch::ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent) {
    CCPoint location = locationFromTouch(pTouch);
    m_pSwitchSprite->getThumbSprite()->setColor(ccWHITE);
    if (m_bMoved) {
        // After a drag the side is chosen by where the finger is, not by the strip's offset. On a
        // switch 120 wide, 59 gives off, while 60, the exact middle, gives on.
        setOn(!(location.x < m_pSwitchSprite->getContentSize().width / 2), true);
    } else {
        setOn(!m_bOn, true);
    }
}

// A cancelled touch is settled like a lifted one, so the thumb does not stay grey nor the strip
// stop between its ends.
void CCControlSwitch::ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent) { ccTouchEnded(pTouch, pEvent); }

NS_CC_EXT_END
