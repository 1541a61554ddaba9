#ifndef PEL2D_CCPROTOCOLS_H
#define PEL2D_CCPROTOCOLS_H

// The colour and blending sides that nodes may implement. Code that needs a node's colour side
// finds it with dynamic_cast<CCRGBAProtocol*>; nodes without it are skipped.

#include "ccTypes.h"

NS_CC_BEGIN

/// Real and displayed colour and opacity. The displayed values are the real ones multiplied by
/// what a cascading parent pushes down; drawing uses the displayed values.
class CC_DLL CCRGBAProtocol {
public:
    virtual void setColor(const ccColor3B& color) = 0;
    virtual const ccColor3B& getColor(void) = 0;
    virtual const ccColor3B& getDisplayedColor(void) = 0;
    virtual GLubyte getDisplayedOpacity(void) = 0;
    virtual GLubyte getOpacity(void) = 0;
    virtual void setOpacity(GLubyte opacity) = 0;
    virtual void setOpacityModifyRGB(bool bValue) = 0;
    virtual bool isOpacityModifyRGB(void) = 0;
    virtual bool isCascadeColorEnabled(void) = 0;
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled) = 0;
    virtual void updateDisplayedColor(const ccColor3B& color) = 0;
    virtual bool isCascadeOpacityEnabled(void) = 0;
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled) = 0;
    virtual void updateDisplayedOpacity(GLubyte opacity) = 0;

protected:
    // never destroyed through this interface
    ~CCRGBAProtocol() {}
};

/// The blend function a drawing node uses.
class CC_DLL CCBlendProtocol {
public:
    virtual void setBlendFunc(ccBlendFunc blendFunc) = 0;
    virtual ccBlendFunc getBlendFunc(void) = 0;

protected:
    ~CCBlendProtocol() {}
};

/// What every label answers: its text. Both label kinds can be told apart from a node by a
/// run-time cast through this interface.
class CC_DLL CCLabelProtocol {
public:
    /// Replaces the shown text.
    virtual void setString(const char* label) = 0;
    /// The shown text, zero-terminated.
    virtual const char* getString(void) = 0;
};

NS_CC_END

#endif  // PEL2D_CCPROTOCOLS_H
