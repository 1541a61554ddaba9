#ifndef PEL2D_CCSHADERCACHE_H
#define PEL2D_CCSHADERCACHE_H

// The process-wide dictionary of the eight built-in programs, built on first use.

#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCGLProgram;
class CCDictionary;

class CC_DLL CCShaderCache : public CCObject {
public:
    CCShaderCache();
    virtual ~CCShaderCache();

    static CCShaderCache* sharedShaderCache();
    static void purgeSharedShaderCache();

    /// Builds the eight programs; a program that fails to link is not stored.
    void loadDefaultShaders();
    /// Rebuilds each built-in program in place (same objects) in the current context.
    void reloadDefaultShaders();

    /// The program under the key, or null; not retained for the caller.
    CCGLProgram* programForKey(const char* key);
    /// Stores the program under the key (retained), replacing any earlier one.
    void addProgram(CCGLProgram* program, const char* key);

    bool init();

private:
    /// Sources, attributes, link, uniforms; false when the type is unknown or the link fails.
    bool loadDefaultShader(CCGLProgram* program, int type);

    CCDictionary* m_pPrograms;
};

NS_CC_END

#endif  // PEL2D_CCSHADERCACHE_H
