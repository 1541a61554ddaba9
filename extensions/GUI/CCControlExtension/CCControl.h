#ifndef PEL2D_EXTENSIONS_CCCONTROL_H
#define PEL2D_EXTENSIONS_CCCONTROL_H

// The base of every target-and-action control: a layer with colour and opacity that keeps the
// enabled, selected and highlighted flags, a state derived from them, and per event bit an
// ordered list of CCInvocation records. Subclasses turn touches into control events and call
// sendActionsForControlEvents; clients subscribe with addTargetWithActionForControlEvents.
//
// Targets are never retained. A target that is destroyed while subscribed is simply not called
// any more (its records are dropped), so a client need not outlive the control.

#include "CCInvocation.h"
#include "ExtensionMacros.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"

NS_CC_BEGIN
class CCDictionary;
class CCArray;
class CCTouch;
NS_CC_END

NS_CC_EXT_BEGIN

/// The control events, one bit each (bits 0 to 8; higher bits are ignored everywhere).
enum {
    CCControlEventTouchDown = 1 << 0,         // a touch began inside
    CCControlEventTouchDragInside = 1 << 1,   // a drag stays inside
    CCControlEventTouchDragOutside = 1 << 2,  // a drag stays outside
    CCControlEventTouchDragEnter = 1 << 3,    // a drag comes back inside
    CCControlEventTouchDragExit = 1 << 4,     // a drag leaves
    CCControlEventTouchUpInside = 1 << 5,     // released inside
    CCControlEventTouchUpOutside = 1 << 6,    // released outside
    CCControlEventTouchCancel = 1 << 7,       // the touch was cancelled
    CCControlEventValueChanged = 1 << 8       // a value changed
};
/// Number of control event bits.
static const int kControlEventTotalNumber = 9;

/// The state of a control; also the key of a button's per-state looks.
typedef unsigned int CCControlState;
enum {
    CCControlStateNormal = 1 << 0,
    CCControlStateHighlighted = 1 << 1,
    CCControlStateDisabled = 1 << 2,
    CCControlStateSelected = 1 << 3
};

class CC_DLL CCControl : public CCLayerRGBA {
public:
    static CCControl* create();
    CCControl();
    virtual ~CCControl();

    /// The layer's init, state Normal, enabled, not selected, not highlighted (through the
    /// virtual setters), touch priority 1 and an empty dispatch table. Touches stay off: each
    /// control enables them itself.
    virtual bool init();
    virtual void onEnter();
    virtual void onExit();
    /// A targeted, swallowing delegate at the control's touch priority.
    virtual void registerWithTouchDispatcher();

    virtual void setOpacityModifyRGB(bool bOpacityModifyRGB);
    virtual bool isOpacityModifyRGB();

    virtual CCControlState getState() const;
    /// Enabled gives the state Normal, disabled Disabled; then needsLayout.
    virtual void setEnabled(bool bEnabled);
    virtual bool isEnabled();
    virtual void setSelected(bool bSelected);
    virtual bool isSelected();
    virtual void setHighlighted(bool bHighlighted);
    virtual bool isHighlighted();
    /// Re-lays the control out after a change; nothing here.
    virtual void needsLayout();

    /// Calls, bit by bit from bit 0 upward, every record of each set bit in the order they were
    /// added; a walk covers the records present when it began.
    virtual void sendActionsForControlEvents(CCControlEvent controlEvents);
    /// Appends one record per set bit; the same pair added twice is called twice. The target is
    /// not retained.
    virtual void addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                     CCControlEvent controlEvents);
    /// With a null target and a null action, empties each set bit's list; otherwise removes the
    /// records matching the target (when given) and the action (when given).
    virtual void removeTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                        CCControlEvent controlEvents);

    /// The touch in the control's own space.
    virtual CCPoint getTouchLocation(CCTouch* touch);
    /// The touch, in the parent's space, lies in the bounding box (edges inclusive).
    virtual bool isTouchInside(CCTouch* touch);

    /// Every ancestor up to the root is visible (the control's own flag is not looked at).
    bool hasVisibleParents();

    /// The records of one event bit (made empty on first use); for clients and tests.
    CCArray* dispatchListForControlEvent(CCControlEvent controlEvent);

protected:
    CCControlState m_eState;
    bool m_bEnabled;
    bool m_bSelected;
    bool m_bHighlighted;
    bool m_bIsOpacityModifyRGB;
    /// Event bit value -> CCArray of CCInvocation.
    CCDictionary* m_pDispatchTable;
};

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCCONTROL_H
