#ifndef PEL2D_CCCONFIGURATION_H
#define PEL2D_CCCONFIGURATION_H

// The GL implementation's capabilities, read once from the GL context current at the first
// sharedConfiguration() call.

#include <GL/gl.h>

#include <string>

#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CC_DLL CCConfiguration : public CCObject {
public:
    static CCConfiguration* sharedConfiguration(void);
    static void purgeConfiguration(void);

    virtual ~CCConfiguration(void);

    GLint getMaxTextureSize(void) const { return m_nMaxTextureSize; }
    GLint getMaxTextureUnits(void) const { return m_nMaxTextureUnits; }
    bool supportsNPOT(void) const { return m_bSupportsNPOT; }
    bool supportsPVRTC(void) const { return m_bSupportsPVRTC; }
    bool supportsBGRA8888(void) const { return m_bSupportsBGRA8888; }
    bool supportsDiscardFramebuffer(void) const { return m_bSupportsDiscardFramebuffer; }
    bool supportsShareableVAO(void) const { return m_bSupportsShareableVAO; }

    /// Whether the extension string contains the name (a plain substring search).
    bool checkForGLExtension(const std::string& searchName) const;

    bool init(void);

private:
    CCConfiguration(void);

    static CCConfiguration* s_gSharedConfiguration;

protected:
    GLint m_nMaxTextureSize;
    bool m_bSupportsPVRTC;
    bool m_bSupportsNPOT;
    bool m_bSupportsBGRA8888;
    bool m_bSupportsDiscardFramebuffer;
    bool m_bSupportsShareableVAO;
    GLint m_nMaxTextureUnits;
    const char* m_pGlExtensions;  // GL's own string
};

NS_CC_END

#endif  // PEL2D_CCCONFIGURATION_H
