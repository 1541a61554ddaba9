// The platform-free GL view: design resolution, viewport and scissor, touch slots.
#include "CCEGLViewProtocol.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

#include "CCDirector.h"
#include "CCDisplayChanges.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCSet.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

NS_CC_BEGIN

namespace {

// The touches that are down, shared by every view: a slot holds one reference to its touch.
CCTouch* s_pTouches[CC_MAX_TOUCHES] = {NULL};
// Bit i is set while slot i is taken. This mask, s_pTouches and touchIds() describe the same
// touches and have to change together.
unsigned int s_indexBitsUsed = 0;

// platform id -> slot index (a CCInteger); built on first use, never destroyed, so that it
// outlives every view.
CCDictionary& touchIds() {
    static CCDictionary* s_TouchesIntergerDict = new CCDictionary();
    return *s_TouchesIntergerDict;
}

// Claims the lowest free slot and marks it at once, so the caller must fill it. With slots 0 and 2
// taken (mask 101 in binary) it answers 1 and leaves 111. With no slot free it answers -1.
int getUnUsedIndex() {
    for (int i = 0; i < CC_MAX_TOUCHES; i++) {
        if ((s_indexBitsUsed & (1u << i)) == 0) {
            s_indexBitsUsed |= (1u << i);
            return i;
        }
    }
    return -1;
}

// The slot of a platform id that is down, or -1.
int slotOf(int id) {
    // The cast relies on handleTouchesBegin, which stores a CCInteger under each id.
    CCInteger* pIndex = static_cast<CCInteger*>(touchIds().objectForKey(id));
    return pIndex != NULL ? pIndex->getValue() : -1;
}

void removeUsedIndexBit(int index) {
    // Shifting by a negative count is undefined, so an index outside the slots is turned away
    // first.
    if (index < 0 || index >= CC_MAX_TOUCHES) {
        return;
    }
    s_indexBitsUsed &= ~(1u << index);
}

}  // namespace

// The scales start at 1, not 0, because the touch and scissor conversions divide by them, possibly
// before a design resolution is set.
CCEGLViewProtocol::CCEGLViewProtocol()
    : m_pDelegate(NULL),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f),
      m_eResolutionPolicy(kResolutionUnKnown),
      m_fFrameZoomFactor(1.0f) {
    memset(m_szViewName, 0, sizeof(m_szViewName));
}

CCEGLViewProtocol::~CCEGLViewProtocol() {}

// Take a frame of 1000x600 and a design of 400x300, which gives raw scales of 2.5 and 2. No-border
// uses 2.5 for both, with a viewport of 1000x750 at (0, -75). Show-all uses 2, with 800x600 at
// (100, 0). Fixed height uses 2 and widens the design to 500. Fixed width uses 2.5 and cuts the
// design height to 240. Exact fit keeps both raw scales.
void CCEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    CCDisplayChanges::setNeedsDisplay();

    m_obDesignResolutionSize.setSize(width, height);

    // Both scales come from the frame size, so setFrameSize has to run before this method.
    m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
    m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;

    if (resolutionPolicy == kResolutionNoBorder) {
        m_fScaleX = m_fScaleY = m_fScaleX < m_fScaleY ? m_fScaleY : m_fScaleX;
    } else if (resolutionPolicy == kResolutionShowAll) {
        m_fScaleX = m_fScaleY = m_fScaleX > m_fScaleY ? m_fScaleY : m_fScaleX;
    } else if (resolutionPolicy == kResolutionFixedHeight) {
        m_fScaleX = m_fScaleY;
        // Rounding up keeps the design width whole and never narrower than the frame, so the
        // viewport may stick out by a fraction of a unit.
        m_obDesignResolutionSize.width = ceilf(m_obScreenSize.width / m_fScaleX);
    } else if (resolutionPolicy == kResolutionFixedWidth) {
        m_fScaleY = m_fScaleX;
        m_obDesignResolutionSize.height = ceilf(m_obScreenSize.height / m_fScaleY);
    }

    float viewPortW = m_obDesignResolutionSize.width * m_fScaleX;
    float viewPortH = m_obDesignResolutionSize.height * m_fScaleY;
    // Centres the scaled design area in the frame. The origin turns negative on an axis where the
    // area is larger than the frame.
    m_obViewPortRect.setRect((m_obScreenSize.width - viewPortW) / 2, (m_obScreenSize.height - viewPortH) / 2, viewPortW,
                             viewPortH);

    m_eResolutionPolicy = resolutionPolicy;

    CCDirector* pDirector = CCDirector::sharedDirector();
    // Done after the policy has been applied, because the two fixed policies change the design
    // size that the director receives.
    pDirector->m_obWinSizeInPoints = getDesignResolutionSize();
    pDirector->createStatsLabel();
    pDirector->setGLDefaultValues();
}

const CCSize& CCEGLViewProtocol::getDesignResolutionSize() const { return m_obDesignResolutionSize; }

const CCSize& CCEGLViewProtocol::getFrameSize() const { return m_obScreenSize; }

void CCEGLViewProtocol::setFrameSize(float width, float height) {
    CCDisplayChanges::setNeedsDisplay();
    // A design size chosen earlier is overwritten here, so a resize has to be followed by
    // setDesignResolutionSize to bring it back.
    m_obDesignResolutionSize = m_obScreenSize = CCSizeMake(width, height);
}

CCSize CCEGLViewProtocol::getVisibleSize() const {
    // Under no-border the frame shows less than the design area. A 1000x600 frame at scale 2.5
    // shows 400x240 units of a 400x300 design, and getVisibleOrigin puts that part at (0, 30).
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        return CCSizeMake(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    }
    return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const {
    if (m_eResolutionPolicy == kResolutionNoBorder) {
        return CCPointMake((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                           (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    }
    return CCPointZero;
}

void CCEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* pDelegate) { m_pDelegate = pDelegate; }

float CCEGLViewProtocol::getFrameZoomFactor() const { return m_fFrameZoomFactor; }

void CCEGLViewProtocol::setFrameZoomFactor(float fZoomFactor) {
    m_fFrameZoomFactor = fZoomFactor;
    CCDisplayChanges::setNeedsDisplay();
}

float CCEGLViewProtocol::getFramebufferScale() const { return 1.0f; }

CCPoint CCEGLViewProtocol::convertViewPointToFrame(float viewX, float viewYFromBottom, float viewHeight) const {
    float zoom = getFrameZoomFactor();
    // With a zoom of 2 and a view height of 600.5, the view point (50, 100) becomes (25, 250),
    // since the height counts as 600.
    float height = static_cast<float>(static_cast<int>(viewHeight));
    return CCPointMake(viewX / zoom, (height - viewYFromBottom) / zoom);
}

void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
    float zoom = getFrameZoomFactor() * getFramebufferScale();
    // The viewport origin moves the position but not the size. With a show-all scale of 2, an
    // origin of (100, 0) and a zoom of 1, the design rectangle (0, 0, 400, 300) becomes (100, 0,
    // 800, 600).
    glViewport(static_cast<GLint>((x * m_fScaleX + m_obViewPortRect.origin.x) * zoom),
               static_cast<GLint>((y * m_fScaleY + m_obViewPortRect.origin.y) * zoom),
               static_cast<GLsizei>(w * m_fScaleX * zoom), static_cast<GLsizei>(h * m_fScaleY * zoom));
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
    float zoom = getFrameZoomFactor() * getFramebufferScale();
    glScissor(static_cast<GLint>((x * m_fScaleX + m_obViewPortRect.origin.x) * zoom),
              static_cast<GLint>((y * m_fScaleY + m_obViewPortRect.origin.y) * zoom),
              static_cast<GLsizei>(w * m_fScaleX * zoom), static_cast<GLsizei>(h * m_fScaleY * zoom));
}

bool CCEGLViewProtocol::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE; }

CCRect CCEGLViewProtocol::getScissorRect() {
    // the inverse of setScissorInPoints: the box is in framebuffer pixels, so the zoom and the
    // framebuffer scale come off first
    GLfloat params[4];
    // GL answers x, y, width and height in whole pixels. As setScissorInPoints truncates, a box
    // read back can differ slightly from the one that was set.
    glGetFloatv(GL_SCISSOR_BOX, params);
    float zoom = getFrameZoomFactor() * getFramebufferScale();
    float x = (params[0] / zoom - m_obViewPortRect.origin.x) / m_fScaleX;
    float y = (params[1] / zoom - m_obViewPortRect.origin.y) / m_fScaleY;
    float w = params[2] / zoom / m_fScaleX;
    float h = params[3] / zoom / m_fScaleY;
    return CCRectMake(x, y, w, h);
}

void CCEGLViewProtocol::setViewName(const char* pszViewName) {
    // A null or empty name leaves the earlier one in place.
    if (pszViewName != NULL && strlen(pszViewName) > 0) {
        strncpy(m_szViewName, pszViewName, sizeof(m_szViewName) - 1);
        // strncpy writes no terminator when the name fills the space it is given, so the last byte
        // is set by hand. Longer names are cut to 49 bytes.
        m_szViewName[sizeof(m_szViewName) - 1] = '\0';
    }
}

const char* CCEGLViewProtocol::getViewName() { return m_szViewName; }

const CCRect& CCEGLViewProtocol::getViewPortRect() const { return m_obViewPortRect; }

float CCEGLViewProtocol::getScaleX() const { return m_fScaleX; }

float CCEGLViewProtocol::getScaleY() const { return m_fScaleY; }

// With a show-all scale of 2 and a viewport origin of (100, 0), the frame point (500, 300) becomes
// (200, 150). A point in the left bar, such as x = 50, becomes -25, so touches can lie outside the
// design area.
void CCEGLViewProtocol::setTouchInfo(CCTouch* pTouch, int slot, float x, float y) const {
    // frame points to design units
    pTouch->setTouchInfo(slot, (x - m_obViewPortRect.origin.x) / m_fScaleX,
                         (y - m_obViewPortRect.origin.y) / m_fScaleY);
}

void CCEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[]) {
    CCSet set;
    for (int i = 0; i < num; ++i) {
        int id = ids[i];
        float x = xs[i];
        float y = ys[i];

        // A repeated begin for an id keeps the first touch. Taking a second slot would leave the
        // first one without an id to free it by.
        if (slotOf(id) >= 0) {
            continue;  // already down
        }
        int nUnusedIndex = getUnUsedIndex();
        if (nUnusedIndex == -1) {
            continue;  // five touches are down
        }

        // The reference from new belongs to the slot. It is given up when the touch ends or is
        // cancelled, or in resetTouches.
        CCTouch* pTouch = s_pTouches[nUnusedIndex] = new CCTouch();
        setTouchInfo(pTouch, nUnusedIndex, x, y);

        CCInteger* pInterObj = new CCInteger(nUnusedIndex);
        touchIds().setObject(pInterObj, id);
        set.addObject(pTouch);
        // The dictionary holds its own reference to the number, so the local one is dropped.
        pInterObj->release();
    }

    // The slots are filled by now even if there is no delegate, and the matching end or cancel
    // still frees them.
    if (set.count() == 0 || m_pDelegate == NULL) {
        return;
    }
    m_pDelegate->touchesBegan(&set, NULL);
}

void CCEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[]) {
    CCSet set;
    for (int i = 0; i < num; ++i) {
        int slot = slotOf(ids[i]);
        if (slot < 0) {
            continue;
        }
        CCTouch* pTouch = s_pTouches[slot];
        if (pTouch == NULL) {
            return;  // the table is inconsistent: drop the whole call
        }
        setTouchInfo(pTouch, slot, xs[i], ys[i]);
        set.addObject(pTouch);
    }

    if (set.count() == 0 || m_pDelegate == NULL) {
        return;
    }
    m_pDelegate->touchesMoved(&set, NULL);
}

// Shared by end and cancel: updates each known touch to its last position, moves it into the set
// and frees its slot. An id listed twice is handled once, as its entry is gone the second time.
void CCEGLViewProtocol::getSetOfTouchesEndOrCancel(CCSet& set, int num, int ids[], float xs[], float ys[]) {
    for (int i = 0; i < num; ++i) {
        int slot = slotOf(ids[i]);
        if (slot < 0) {
            continue;
        }
        CCTouch* pTouch = s_pTouches[slot];
        if (pTouch == NULL) {
            return;  // the table is inconsistent: what was gathered stays
        }
        setTouchInfo(pTouch, slot, xs[i], ys[i]);
        set.addObject(pTouch);

        // the set keeps the touch alive until the delegates have seen it
        pTouch->release();
        // Pointer, bit and id entry go together, before the delegate is called, so the slot can
        // already be taken again while the delegate runs.
        s_pTouches[slot] = NULL;
        removeUsedIndexBit(slot);
        touchIds().removeObjectForKey(ids[i]);
    }
}

void CCEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[]) {
    CCSet set;
    getSetOfTouchesEndOrCancel(set, num, ids, xs, ys);
    // Unlike begin and move, end and cancel call the delegate even when no id was known, so it has
    // to accept an empty set.
    if (m_pDelegate != NULL) {
        m_pDelegate->touchesEnded(&set, NULL);
    }
}

void CCEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[]) {
    CCSet set;
    getSetOfTouchesEndOrCancel(set, num, ids, xs, ys);
    if (m_pDelegate != NULL) {
        m_pDelegate->touchesCancelled(&set, NULL);
    }
}

// Clears the pointers, the mask and the id table together. No delegate is told, so a receiver that
// tracks touches keeps its own state.
void CCEGLViewProtocol::resetTouches() {
    for (int i = 0; i < CC_MAX_TOUCHES; ++i) {
        CC_SAFE_RELEASE_NULL(s_pTouches[i]);
    }
    s_indexBitsUsed = 0;
    touchIds().removeAllObjects();
}

NS_CC_END
