#ifndef PEL2D_CCGLSTATECACHE_H
#define PEL2D_CCGLSTATECACHE_H

// The engine's GL state functions. State caching is off: each goes to GL on every call, except
// that redundant enabling and disabling of the three vertex-attribute arrays is skipped. Draw
// calls are counted in g_uNumberOfDraws (CC_INCREMENT_GL_DRAWS after each one).

#include <GL/gl.h>
#include <GL/glext.h>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// Vertex-attribute flags of ccGLEnableVertexAttribs.
enum {
    kCCVertexAttribFlag_None = 0,
    kCCVertexAttribFlag_Position = 1 << 0,
    kCCVertexAttribFlag_Color = 1 << 1,
    kCCVertexAttribFlag_TexCoords = 1 << 2,

    kCCVertexAttribFlag_PosColorTex =
        (kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color | kCCVertexAttribFlag_TexCoords),
};

/// Server-state flags handed to ccGLEnable (no state is cached; nodes keep 0).
typedef unsigned int ccGLServerState;
enum {
    CC_GL_ALL = 0,
};

extern unsigned int g_uNumberOfDraws;

/// Adds the draw calls just issued to the counter.
#define CC_INCREMENT_GL_DRAWS(__n__) (::pel2d::g_uNumberOfDraws += (__n__))

/// Forgets the remembered state: frees the matrix stacks and marks the three attribute arrays
/// as disabled (the arrays themselves are not touched).
void CC_DLL ccGLInvalidateStateCache(void);

void CC_DLL ccGLUseProgram(GLuint program);
void CC_DLL ccGLDeleteProgram(GLuint program);

/// (GL_ONE, GL_ZERO) disables blending; any other pair enables it with that function.
void CC_DLL ccGLBlendFunc(GLenum sfactor, GLenum dfactor);
/// GL_FUNC_ADD with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
void CC_DLL ccGLBlendResetToCache(void);

/// The projection marker; nothing reads it.
void CC_DLL ccSetProjectionMatrixDirty(void);

/// Enables exactly the attribute arrays in the flags (position 0, colour 1, texture
/// coordinates 2), after binding vertex array object 0.
void CC_DLL ccGLEnableVertexAttribs(unsigned int flags);

void CC_DLL ccGLBindTexture2D(GLuint textureId);
void CC_DLL ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId);
void CC_DLL ccGLDeleteTexture(GLuint textureId);
void CC_DLL ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId);
void CC_DLL ccGLBindVAO(GLuint vaoId);
void CC_DLL ccGLEnable(ccGLServerState flags);

NS_CC_END

#endif  // PEL2D_CCGLSTATECACHE_H
