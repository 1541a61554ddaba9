#ifndef PEL2D_CCLAYER_H
#define PEL2D_CCLAYER_H

// Layers: full-window nodes that take input. A layer registers with the touch dispatcher, the
// accelerometer and the keypad dispatcher while it is running and the matching switch is on.
// CCLayerRGBA adds colour and opacity, CCLayerColor fills its rectangle with one colour,
// CCLayerGradient with a two-colour gradient, and CCLayerMultiplex shows one of several layers.

#include <climits>
#include <cstdarg>

#include "base_nodes/CCNode.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "platform/CCAccelerometerDelegate.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

NS_CC_BEGIN

class CCTouchScriptHandlerEntry;
class CCScriptHandlerEntry;

typedef enum {
    /// Standard delegate: sets of touches.
    kCCTouchesAllAtOnce,
    /// Targeted, swallowing delegate: one touch at a time.
    kCCTouchesOneByOne,
} ccTouchesMode;

class CC_DLL CCLayer : public CCNode, public CCTouchDelegate, public CCAccelerometerDelegate, public CCKeypadDelegate {
public:
    CCLayer();
    virtual ~CCLayer();
    /// Content size = the director's window size; touches and accelerometer off.
    virtual bool init();

    static CCLayer* create(void);

    virtual void onEnter();
    virtual void onExit();
    virtual void onEnterTransitionDidFinish();

    /// A plain layer claims every touch offered to it.
    virtual bool ccTouchBegan(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchMoved(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchEnded(CCTouch* pTouch, CCEvent* pEvent);
    virtual void ccTouchCancelled(CCTouch* pTouch, CCEvent* pEvent);

    virtual void ccTouchesBegan(CCSet* pTouches, CCEvent* pEvent);
    virtual void ccTouchesMoved(CCSet* pTouches, CCEvent* pEvent);
    virtual void ccTouchesEnded(CCSet* pTouches, CCEvent* pEvent);
    virtual void ccTouchesCancelled(CCSet* pTouches, CCEvent* pEvent);

    virtual void didAccelerate(CCAcceleration* pAccelerationValue);

    /// Mode 0: standard delegate at priority 0; mode 1: targeted, swallowing delegate at the
    /// layer's touch priority. Layers that need another registration override this.
    virtual void registerWithTouchDispatcher(void);

    virtual void registerScriptTouchHandler(int nHandler, bool bIsMultiTouches = false, int nPriority = INT_MIN,
                                            bool bSwallowsTouches = false);
    virtual void unregisterScriptTouchHandler(void);

    virtual bool isTouchEnabled();
    /// Registers or unregisters at once while running; otherwise at the next onEnter.
    virtual void setTouchEnabled(bool value);

    virtual void setTouchMode(ccTouchesMode mode);
    virtual int getTouchMode();

    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority();

    virtual bool isAccelerometerEnabled();
    virtual void setAccelerometerEnabled(bool value);
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeypadEnabled();
    virtual void setKeypadEnabled(bool value);

    void registerScriptKeypadHandler(int nHandler);
    void unregisterScriptKeypadHandler(void);

    virtual void keyBackClicked(void);
    virtual void keyMenuClicked(void);

    void registerScriptAccelerateHandler(int nHandler);
    void unregisterScriptAccelerateHandler(void);

    CCTouchScriptHandlerEntry* getScriptTouchHandlerEntry() { return m_pScriptTouchHandlerEntry; }
    CCScriptHandlerEntry* getScriptKeypadHandlerEntry() { return m_pScriptKeypadHandlerEntry; }
    CCScriptHandlerEntry* getScriptAccelerateHandlerEntry() { return m_pScriptAccelerateHandlerEntry; }

protected:
    bool m_bTouchEnabled;
    bool m_bAccelerometerEnabled;
    bool m_bKeypadEnabled;

private:
    int excuteScriptTouchHandler(int nEventType, CCTouch* pTouch);
    int excuteScriptTouchHandler(int nEventType, CCSet* pTouches);

    CCTouchScriptHandlerEntry* m_pScriptTouchHandlerEntry;
    CCScriptHandlerEntry* m_pScriptKeypadHandlerEntry;
    CCScriptHandlerEntry* m_pScriptAccelerateHandlerEntry;

    int m_nTouchPriority;
    ccTouchesMode m_eTouchMode;
};

/// A layer with real and displayed colour and opacity, cascading like CCNodeRGBA.
class CC_DLL CCLayerRGBA : public CCLayer, public CCRGBAProtocol {
public:
    CCLayerRGBA();
    virtual ~CCLayerRGBA();

    virtual bool init();

    static CCLayerRGBA* create(void);

    virtual GLubyte getOpacity();
    virtual GLubyte getDisplayedOpacity();
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual bool isCascadeOpacityEnabled();
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);

    virtual const ccColor3B& getColor();
    virtual const ccColor3B& getDisplayedColor();
    virtual void setColor(const ccColor3B& color);
    virtual void updateDisplayedColor(const ccColor3B& parentColor);
    virtual bool isCascadeColorEnabled();
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);

    virtual void setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }
    virtual bool isOpacityModifyRGB() { return false; }

protected:
    GLubyte m_nDisplayedOpacity;
    GLubyte m_nRealOpacity;
    ccColor3B m_tDisplayedColor;
    ccColor3B m_tRealColor;
    bool m_bCascadeOpacityEnabled;
    bool m_bCascadeColorEnabled;
};

/// A rectangle filled with one colour, drawn as one triangle strip of four vertices.
class CC_DLL CCLayerColor : public CCLayerRGBA, public CCBlendProtocol {
public:
    CCLayerColor();
    virtual ~CCLayerColor();

    virtual void draw();
    virtual void setContentSize(const CCSize& size);

    static CCLayerColor* create();
    static CCLayerColor* create(const ccColor4B& color, GLfloat width, GLfloat height);
    /// A layer of the window's size.
    static CCLayerColor* create(const ccColor4B& color);

    /// Transparent black of the window's size.
    virtual bool init();
    virtual bool initWithColor(const ccColor4B& color, GLfloat width, GLfloat height);
    virtual bool initWithColor(const ccColor4B& color);

    void changeWidth(GLfloat w);
    void changeHeight(GLfloat h);
    void changeWidthAndHeight(GLfloat w, GLfloat h);

    virtual ccBlendFunc getBlendFunc(void) { return m_tBlendFunc; }
    virtual void setBlendFunc(ccBlendFunc blendFunc) { m_tBlendFunc = blendFunc; }

    virtual void setOpacityModifyRGB(bool bValue) { CC_UNUSED_PARAM(bValue); }
    virtual bool isOpacityModifyRGB(void) { return false; }
    virtual void setColor(const ccColor3B& color);
    virtual void setOpacity(GLubyte opacity);

    /// The corner vertices (bottom left, bottom right, top left, top right) and colours.
    const ccVertex2F* getSquareVertices() const { return m_pSquareVertices; }
    const ccColor4F* getSquareColors() const { return m_pSquareColors; }

protected:
    /// Every corner gets the displayed colour and opacity.
    virtual void updateColor();

    ccVertex2F m_pSquareVertices[4];
    ccColor4F m_pSquareColors[4];
    ccBlendFunc m_tBlendFunc;
};

/// A colour layer with a linear gradient from the start colour (the layer's colour) to the end
/// colour along a vector.
class CC_DLL CCLayerGradient : public CCLayerColor {
public:
    CCLayerGradient();

    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end);
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);
    static CCLayerGradient* create();

    virtual bool init();
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end);
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);

    virtual const ccColor3B& getStartColor();
    virtual void setStartColor(const ccColor3B& color);
    virtual const ccColor3B& getEndColor();
    virtual void setEndColor(const ccColor3B& color);
    virtual GLubyte getStartOpacity();
    virtual void setStartOpacity(GLubyte o);
    virtual GLubyte getEndOpacity();
    virtual void setEndOpacity(GLubyte o);
    virtual const CCPoint& getVector();
    virtual void setVector(const CCPoint& var);
    /// When set, the two farthest corners get exactly the start and the end colour.
    virtual void setCompressedInterpolation(bool bCompressedInterpolation);
    virtual bool isCompressedInterpolation();

protected:
    virtual void updateColor();

    ccColor3B m_endColor;
    GLubyte m_cStartOpacity;
    GLubyte m_cEndOpacity;
    CCPoint m_AlongVector;
    bool m_bCompressedInterpolation;
};

/// Shows one layer of a list at a time.
class CC_DLL CCLayerMultiplex : public CCLayer {
public:
    CCLayerMultiplex();
    virtual ~CCLayerMultiplex();

    static CCLayerMultiplex* create();
    static CCLayerMultiplex* createWithArray(CCArray* arrayOfLayers);
    /// The list ends with null.
    static CCLayerMultiplex* create(CCLayer* layer, ...) CC_REQUIRES_NULL_TERMINATION;
    static CCLayerMultiplex* createWithLayer(CCLayer* layer);

    void addLayer(CCLayer* layer);
    bool initWithLayers(CCLayer* layer, va_list params);
    bool initWithArray(CCArray* arrayOfLayers);

    /// Removes the shown layer (with cleanup) and shows layer n. An index out of range or an
    /// emptied entry changes nothing.
    void switchTo(unsigned int n);
    /// The same; the list also lets go of the layer that leaves (its entry stays, empty).
    void switchToAndReleaseMe(unsigned int n);

    unsigned int getEnabledLayer() const { return m_nEnabledLayer; }

protected:
    CCLayer* layerAt(unsigned int n);
    void switchTo(unsigned int n, bool releaseLeaving);

    unsigned int m_nEnabledLayer;
    CCArray* m_pLayers;
};

NS_CC_END

#endif  // PEL2D_CCLAYER_H
