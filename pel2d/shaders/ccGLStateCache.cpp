// The engine's GL state functions.
#include "ccGLStateCache.h"

#include "kmath.h"

// Thin wrappers over GL state calls, plus a small memory of which vertex-attribute arrays are
// switched on. Nearly every function passes straight through to GL; only ccGLEnableVertexAttribs
// consults the three flags, through setAttribArray, to skip redundant calls. Those flags describe
// vertex array object 0, so code that toggles arrays 0 to 2 directly would leave them out of step.
NS_CC_BEGIN

namespace {

// Which of the three attribute arrays are enabled, as far as the engine knows.
bool s_bVertexAttribPosition = false;
bool s_bVertexAttribColor = false;
bool s_bVertexAttribTexCoords = false;

// Projection marker; nothing reads it (projection caching is off).
int s_eCurrentProjectionMatrix = -1;

// The reference parameter is the remembered flag itself, so the call to GL and the update of the
// flag stay together.
void setAttribArray(GLuint index, bool wanted, bool& known) {
    if (wanted != known) {
        if (wanted) {
            glEnableVertexAttribArray(index);
        } else {
            glDisableVertexAttribArray(index);
        }
        known = wanted;
    }
}

}  // namespace

void ccGLInvalidateStateCache(void) {
    kmGLFreeAll();
    s_eCurrentProjectionMatrix = -1;
    // False matches a fresh context, where GL starts with the attribute arrays disabled.
    s_bVertexAttribPosition = false;
    s_bVertexAttribColor = false;
    s_bVertexAttribTexCoords = false;
}

void ccGLDeleteProgram(GLuint program) { glDeleteProgram(program); }

void ccGLUseProgram(GLuint program) { glUseProgram(program); }

void ccGLBlendFunc(GLenum sfactor, GLenum dfactor) {
    // Source times one plus destination times zero is just the source, so blending can be off
    // altogether.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void ccGLBlendResetToCache(void) {
    // ccGLBlendFunc leaves the equation alone, so it is set here.
    glBlendEquation(GL_FUNC_ADD);
    ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void ccGLBindTexture2D(GLuint textureId) { ccGLBindTexture2DN(0, textureId); }

void ccGLBindTexture2DN(GLuint textureUnit, GLuint textureId) {
    // glBindTexture acts on the active unit, so the unit must be selected first; it stays active
    // afterwards.
    glActiveTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void ccGLDeleteTexture(GLuint textureId) { ccGLDeleteTextureN(0, textureId); }

void ccGLDeleteTextureN(GLuint textureUnit, GLuint textureId) {
    (void)textureUnit;
    // Deletion goes by texture name alone, so the unit plays no part.
    glDeleteTextures(1, &textureId);
}

void ccGLBindVAO(GLuint vaoId) { glBindVertexArray(vaoId); }

void ccGLEnable(ccGLServerState flags) { (void)flags; }

void ccGLEnableVertexAttribs(unsigned int flags) {
    // Enabled arrays belong to the bound vertex array object, so 0 is bound before the flags are
    // compared. For example, going from flags 7 to 5 disables only array 1.
    ccGLBindVAO(0);
    setAttribArray(0, (flags & kCCVertexAttribFlag_Position) != 0, s_bVertexAttribPosition);
    setAttribArray(1, (flags & kCCVertexAttribFlag_Color) != 0, s_bVertexAttribColor);
    setAttribArray(2, (flags & kCCVertexAttribFlag_TexCoords) != 0, s_bVertexAttribTexCoords);
}

void ccSetProjectionMatrixDirty(void) { s_eCurrentProjectionMatrix = -1; }

NS_CC_END
