// The cache of the eight built-in programs.
#include "CCShaderCache.h"

#include "CCGLProgram.h"
#include "ccShaders.h"
#include "cocoa/CCDictionary.h"

NS_CC_BEGIN

namespace {

// The values are row numbers of kBuiltinPrograms, so both lists must change together and in the
// same order. A value without a row would get a zero-filled one, whose null source pointers
// loadDefaultShader() would dereference.
enum {
    kCCShaderType_PositionTextureColor,
    kCCShaderType_PositionTextureColorAlphaTest,
    kCCShaderType_PositionColor,
    kCCShaderType_PositionTexture,
    kCCShaderType_PositionTexture_uColor,
    kCCShaderType_PositionTextureA8Color,
    kCCShaderType_Position_uColor,
    kCCShaderType_PositionLengthTexureColor,

    kCCShaderType_MAX,
};

// One built-in program: its key, sources and attributes in binding order.
struct BuiltinProgram {
    const char* key;
    // Address of the variable that holds the text, not the text itself; it is followed when the
    // program is built.
    const GLchar* const* vertexSource;
    const GLchar* const* fragmentSource;
    struct {
        const char* name;
        GLuint index;
    } attributes[3];
    // Only this many leading attributes are read; the {NULL, 0} slots behind them are filler.
    int attributeCount;
};

// A location comes from the index next to the name, not from the place in the row: the last row
// lists the texture coordinate before the colour, yet both keep their usual locations. The first
// two rows share a vertex shader and differ in the fragment shader.
const BuiltinProgram kBuiltinPrograms[kCCShaderType_MAX] = {
    {kCCShader_PositionTextureColor,
     &ccPositionTextureColor_vert,
     &ccPositionTextureColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameColor, kCCVertexAttrib_Color},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     3},
    {kCCShader_PositionTextureColorAlphaTest,
     &ccPositionTextureColor_vert,
     &ccPositionTextureColorAlphaTest_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameColor, kCCVertexAttrib_Color},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     3},
    {kCCShader_PositionColor,
     &ccPositionColor_vert,
     &ccPositionColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position}, {kCCAttributeNameColor, kCCVertexAttrib_Color}, {NULL, 0}},
     2},
    {kCCShader_PositionTexture,
     &ccPositionTexture_vert,
     &ccPositionTexture_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords},
      {NULL, 0}},
     2},
    {kCCShader_PositionTexture_uColor,
     &ccPositionTexture_uColor_vert,
     &ccPositionTexture_uColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords},
      {NULL, 0}},
     2},
    {kCCShader_PositionTextureA8Color,
     &ccPositionTextureA8Color_vert,
     &ccPositionTextureA8Color_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameColor, kCCVertexAttrib_Color},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords}},
     3},
    {kCCShader_Position_uColor,
     &ccPosition_uColor_vert,
     &ccPosition_uColor_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position}, {NULL, 0}, {NULL, 0}},
     1},
    {kCCShader_PositionLengthTexureColor,
     &ccPositionColorLengthTexture_vert,
     &ccPositionColorLengthTexture_frag,
     {{kCCAttributeNamePosition, kCCVertexAttrib_Position},
      {kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords},
      {kCCAttributeNameColor, kCCVertexAttrib_Color}},
     3},
};

CCShaderCache* s_pSharedShaderCache = NULL;

}  // namespace

// The first call compiles and links the whole table, so a GL context has to be current by then.
// Later calls just return the same object.
CCShaderCache* CCShaderCache::sharedShaderCache() {
    if (s_pSharedShaderCache == NULL) {
        s_pSharedShaderCache = new CCShaderCache();
        if (!s_pSharedShaderCache->init()) {
            CC_SAFE_DELETE(s_pSharedShaderCache);
        }
    }
    return s_pSharedShaderCache;
}

// Drops the reference and clears the pointer, so the next sharedShaderCache() builds a new cache
// with new programs.
void CCShaderCache::purgeSharedShaderCache() { CC_SAFE_RELEASE_NULL(s_pSharedShaderCache); }

CCShaderCache::CCShaderCache() : m_pPrograms(NULL) {}

CCShaderCache::~CCShaderCache() { CC_SAFE_RELEASE(m_pPrograms); }

bool CCShaderCache::init() {
    // Must exist before the loading starts, as loadDefaultShaders() stores into it. The reference
    // from new is the one the destructor releases.
    m_pPrograms = new CCDictionary();
    loadDefaultShaders();
    return true;
}

void CCShaderCache::loadDefaultShaders() {
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        CCGLProgram* p = new CCGLProgram();
        if (loadDefaultShader(p, type)) {
            // A program that fails to load is not stored, and programForKey() then answers null
            // for its key.
            m_pPrograms->setObject(p, kBuiltinPrograms[type].key);
        }
        // The dictionary retains what it stores, so this gives up the reference from new; a
        // program that was not stored is destroyed here.
        p->release();
    }
}

// For use after the GL context was lost and replaced. The existing CCGLProgram objects are
// refilled in place, so pointers held elsewhere stay valid. Programs added under keys outside the
// table are not rebuilt.
void CCShaderCache::reloadDefaultShaders() {
    for (int type = 0; type < kCCShaderType_MAX; ++type) {
        CCGLProgram* p = programForKey(kBuiltinPrograms[type].key);
        if (p == NULL) {
            continue;
        }
        // Has to come first: the old ids mean nothing in the new context, and reset() forgets them
        // without asking GL to delete them.
        p->reset();
        loadDefaultShader(p, type);
    }
}

// Runs the steps in the order GL requires: compile, bind attributes, link, look up uniforms. On
// success the program is also left current, as updateUniforms() calls use().
bool CCShaderCache::loadDefaultShader(CCGLProgram* p, int type) {
    if (type < 0 || type >= kCCShaderType_MAX) {
        return false;
    }
    const BuiltinProgram& builtin = kBuiltinPrograms[type];
    if (!p->initWithVertexShaderByteArray(*builtin.vertexSource, *builtin.fragmentSource)) {
        return false;
    }
    for (int i = 0; i < builtin.attributeCount; ++i) {
        // A binding takes effect at the next link, so this loop cannot move below link().
        p->addAttribute(builtin.attributes[i].name, builtin.attributes[i].index);
    }
    if (!p->link()) {
        return false;
    }
    p->updateUniforms();
    return true;
}

// The cache keeps ownership: a caller that stores the pointer beyond the life of the cache must
// retain it.
CCGLProgram* CCShaderCache::programForKey(const char* key) {
    if (key == NULL || m_pPrograms == NULL) {
        return NULL;
    }
    return static_cast<CCGLProgram*>(m_pPrograms->objectForKey(key));
}

// An object already stored under the key is replaced. Under a built-in key, the new program is
// also the one that reloadDefaultShaders() resets and rebuilds from the table's sources.
void CCShaderCache::addProgram(CCGLProgram* program, const char* key) {
    if (program == NULL || key == NULL) {
        return;
    }
    m_pPrograms->setObject(program, key);
}

NS_CC_END
