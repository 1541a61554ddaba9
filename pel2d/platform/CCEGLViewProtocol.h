#ifndef PEL2D_CCEGLVIEWPROTOCOL_H
#define PEL2D_CCEGLVIEWPROTOCOL_H

// The platform-free half of the engine's GL view: the view's frame size, the design
// resolution and how design units map onto frame points (two scales and a viewport chosen by a
// resolution policy), the frame zoom factor between the window's view points and frame points,
// and the conversion of pointer events into touches for the touch delegate (the director's
// touch dispatcher). The platform's window class derives from it and supplies end,
// isOpenGLReady, swapBuffers and setIMEKeyboardState.

#include "cocoa/CCGeometry.h"

NS_CC_BEGIN

class EGLTouchDelegate;
class CCSet;
class CCTouch;

enum ResolutionPolicy {
    /// Both axes scaled independently: the whole design area fills the frame, stretched.
    kResolutionExactFit,
    /// One scale, the larger: the design area covers the frame and may be cut at two edges.
    kResolutionNoBorder,
    /// One scale, the smaller: the whole design area is visible, with bars at two edges.
    kResolutionShowAll,
    /// The height fits; the design width follows the frame.
    kResolutionFixedHeight,
    /// The width fits; the design height follows the frame.
    kResolutionFixedWidth,

    kResolutionUnKnown,
};

/// Most touches down at once.
#define CC_MAX_TOUCHES 5

class CC_DLL CCEGLViewProtocol {
public:
    CCEGLViewProtocol();
    virtual ~CCEGLViewProtocol();

    /// Stops the frame driver, takes the platform view away and deletes this object.
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual void setIMEKeyboardState(bool bOpen) = 0;

    /// Size of the view in frame points.
    virtual const CCSize& getFrameSize() const;
    /// Sets the frame size and the design size to (width, height); the scales and the
    /// viewport stay until the next setDesignResolutionSize.
    virtual void setFrameSize(float width, float height);
    /// The visible part of the design area, in design units.
    virtual CCSize getVisibleSize() const;
    virtual CCPoint getVisibleOrigin() const;

    /// Lays the design area onto the frame by the policy, then hands the design size to the
    /// director as its window size. A zero width or height changes nothing.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const CCSize& getDesignResolutionSize() const;

    virtual void setTouchDelegate(EGLTouchDelegate* pDelegate);

    /// glViewport of a rectangle in design units: scaled, offset by the viewport, multiplied by
    /// the frame zoom factor, truncated.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    /// glScissor, converted the same way.
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    /// The GL scissor box back in design units (the inverse of setScissorInPoints).
    virtual CCRect getScissorRect();

    virtual void setViewName(const char* pszViewName);
    const char* getViewName();

    /// Pointer events in frame points, origin at the top left. A begin takes one of the five
    /// touch slots per new id (the id seen by delegates is the slot); moves and ends look the id
    /// up; unknown ids are dropped.
    virtual void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);

    const CCRect& getViewPortRect() const;
    float getScaleX() const;
    float getScaleY() const;
    ResolutionPolicy getResolutionPolicy() const { return m_eResolutionPolicy; }

    /// View points per frame point (1 by default). The platform view overrides the setter to
    /// resize its window as well.
    virtual float getFrameZoomFactor() const;
    virtual void setFrameZoomFactor(float fZoomFactor);
    /// Pixels of the GL framebuffer per view point (1 by default; a high-density screen's
    /// platform view answers more). Viewport and scissor boxes are multiplied by it; pointer
    /// positions are not, since they arrive in view points.
    virtual float getFramebufferScale() const;
    /// A point of the platform view (origin at the bottom left, view points) in frame points
    /// with the origin at the top left: x / zoom, (truncated view height - y) / zoom.
    CCPoint convertViewPointToFrame(float viewX, float viewYFromBottom, float viewHeight) const;

    /// Ends and forgets every touch that is down (tests; a new window).
    static void resetTouches();

private:
    void setTouchInfo(CCTouch* pTouch, int slot, float x, float y) const;
    void getSetOfTouchesEndOrCancel(CCSet& set, int num, int ids[], float xs[], float ys[]);

protected:
    EGLTouchDelegate* m_pDelegate;
    CCSize m_obScreenSize;  // frame size
    CCSize m_obDesignResolutionSize;
    CCRect m_obViewPortRect;
    char m_szViewName[50];
    float m_fScaleX;
    float m_fScaleY;
    ResolutionPolicy m_eResolutionPolicy;
    float m_fFrameZoomFactor;
};

NS_CC_END

#endif  // PEL2D_CCEGLVIEWPROTOCOL_H
