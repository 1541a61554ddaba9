// The GL implementation's capabilities.
#include "CCConfiguration.h"

#include <GL/glext.h>

#include <cstring>

// Queries the current GL context once for its limits and extension flags and keeps the answers, so
// a context must be current when sharedConfiguration() first builds the object, and again when it
// is rebuilt after purgeConfiguration().
NS_CC_BEGIN

CCConfiguration* CCConfiguration::s_gSharedConfiguration = NULL;

CCConfiguration::CCConfiguration(void)
    : m_nMaxTextureSize(0),
      m_bSupportsPVRTC(false),
      m_bSupportsNPOT(false),
      m_bSupportsBGRA8888(false),
      m_bSupportsDiscardFramebuffer(false),
      m_bSupportsShareableVAO(false),
      m_nMaxTextureUnits(0),
      m_pGlExtensions(NULL) {}

CCConfiguration::~CCConfiguration(void) {}

bool CCConfiguration::init(void) {
    // Fetched before the checks below, which search it; without a string each extension flag comes
    // out false.
    m_pGlExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_nMaxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &m_nMaxTextureUnits);

    m_bSupportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    // Not queried: non-power-of-two textures are reported as supported whatever the context says.
    m_bSupportsNPOT = true;
    m_bSupportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    m_bSupportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    // The name carries no vendor prefix, so GL_ARB_vertex_array_object and
    // GL_OES_vertex_array_object both match.
    m_bSupportsShareableVAO = checkForGLExtension("vertex_array_object");
    return true;
}

CCConfiguration* CCConfiguration::sharedConfiguration(void) {
    if (s_gSharedConfiguration == NULL) {
        s_gSharedConfiguration = new CCConfiguration();
        s_gSharedConfiguration->init();
    }
    return s_gSharedConfiguration;
}

void CCConfiguration::purgeConfiguration(void) { CC_SAFE_RELEASE_NULL(s_gSharedConfiguration); }

bool CCConfiguration::checkForGLExtension(const std::string& searchName) const {
    return m_pGlExtensions != NULL && strstr(m_pGlExtensions, searchName.c_str()) != NULL;
}

NS_CC_END
