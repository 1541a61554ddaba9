// GL programs, the shader cache and the GL state functions on the headless context.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineTestSupport.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"

using namespace pel2d;
using pel2d_test::DirectorGLTest;

namespace {

// The shader cache is asked for each of these keys in turn; one it does not know would give a null
// program, and the key is streamed into each check so that a failure names its program.
const char* const kKeys[] = {"ShaderPositionTextureColor",   "ShaderPositionTextureColorAlphaTest",
                             "ShaderPositionColor",          "ShaderPositionTexture",
                             "ShaderPositionTexture_uColor", "ShaderPositionTextureA8Color",
                             "ShaderPosition_uColor",        "ShaderPositionLengthTextureColor"};

// Asks GL itself and not the state cache, so the tests can tell what the context holds from what
// the cache believes.
bool attribEnabled(GLuint index) {
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
}

}  // namespace

TEST_F(DirectorGLTest, TheEightBuiltInProgramsLinkWithTheFixedAttributeLocations) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    for (const char* key : kKeys) {
        CCGLProgram* p = cache->programForKey(key);
        ASSERT_NE(p, nullptr) << key;
        GLint linked = GL_FALSE;
        glGetProgramiv(p->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE) << key;
        // Arrays are switched by index, position at 0, colour at 1 and texture coordinates at 2,
        // so a program that bound its attributes elsewhere would read the wrong array.
        EXPECT_EQ(glGetAttribLocation(p->getProgram(), "a_position"), 0) << key;
        EXPECT_NE(p->getUniformLocation(kCCUniformMVPMatrix), -1) << key;
        EXPECT_FALSE(p->usesTime()) << key;
    }
    EXPECT_EQ(glGetAttribLocation(cache->programForKey("ShaderPositionTextureColor")->getProgram(), "a_texCoord"), 2);
    EXPECT_EQ(glGetAttribLocation(cache->programForKey("ShaderPositionColor")->getProgram(), "a_color"), 1);
    EXPECT_EQ(cache->programForKey("NoSuchProgram"), nullptr);

    // reloading keeps every program object in place
    CCGLProgram* before = cache->programForKey("ShaderPositionColor");
    // The GL program name inside may change, so the checks are on the object's address, which
    // other code may hold, and on a name that is not 0.
    cache->reloadDefaultShaders();
    EXPECT_EQ(cache->programForKey("ShaderPositionColor"), before);
    EXPECT_NE(before->getProgram(), 0u);
}

TEST_F(DirectorGLTest, TheUniformCacheSendsOnlyChangedBytesAndGrowsForLongerValues) {
    CCGLProgram* p = CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionColor");
    p->use();
    // Sends the matrix and so fills the uniform cache; without this call the first update below
    // would count as a change.
    p->setUniformsForBuiltins();
    kmMat4 p4, mv, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &p4);
    kmGLGetMatrix(KM_GL_MODELVIEW, &mv);
    // The comparison is by bytes, so the product has to be built in the same order, projection
    // times modelview, to match what was sent.
    kmMat4Multiply(&mvp, &p4, &mv);
    GLint loc = p->getUniformLocation(kCCUniformMVPMatrix);
    EXPECT_FALSE(p->updateUniformLocation(loc, mvp.mat, sizeof(mvp.mat)));  // already sent

    // GL gives -1 for a uniform the program does not have, so there is nothing to send.
    EXPECT_FALSE(p->updateUniformLocation(-1, mvp.mat, 4));

    // byte-wise: -0.0 differs from 0.0
    float zero = 0.0f, negativeZero = -0.0f;
    EXPECT_TRUE(p->updateUniformLocation(1000, &zero, 4));
    EXPECT_FALSE(p->updateUniformLocation(1000, &zero, 4));
    EXPECT_TRUE(p->updateUniformLocation(1000, &negativeZero, 4));

    // a longer value than the first one grows the entry (no overrun) and is then remembered
    float longer[16];
    for (int i = 0; i < 16; ++i) longer[i] = float(i);
    EXPECT_TRUE(p->updateUniformLocation(1000, longer, sizeof(longer)));
    EXPECT_FALSE(p->updateUniformLocation(1000, longer, sizeof(longer)));
    // Only the last of the 16 floats changes; a comparison over the first entry's 4 bytes would
    // miss it.
    longer[15] = 99.0f;
    EXPECT_TRUE(p->updateUniformLocation(1000, longer, sizeof(longer)));
}

TEST_F(DirectorGLTest, AProgramThatDoesNotLinkIsReportedAndCannotBeUsed) {
    CCGLProgram* p = new CCGLProgram();
    // Each shader compiles alone. The fragment shader reads v_other, which the vertex shader does
    // not declare, so the error comes up only when the two are linked.
    ASSERT_TRUE(
        p->initWithVertexShaderByteArray("attribute vec4 a_position;\nvarying vec4 v_one;\nvoid main() { v_one = "
                                         "a_position; gl_Position = a_position; }\n",
                                         "varying vec4 v_other;\nvoid main() { gl_FragColor = v_other; }\n"));
    p->addAttribute("a_position", 0);
    // Capturing starts before the link and ends before the checks, so the text holds just what the
    // link reported.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p->link());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("failed to link"), std::string::npos) << err;
    EXPECT_EQ(p->getProgram(), 0u);
    p->release();

    CCGLProgram* missing = new CCGLProgram();
    EXPECT_FALSE(missing->initWithVertexShaderFilename("no-such.vsh", "no-such.fsh"));
    missing->release();
}

TEST_F(DirectorGLTest, VertexAttributeArraysAreSwitchedOnlyWhenTheyChange) {
    // start from arrays that are really off, whatever earlier tests in this process drew
    for (GLuint index = 0; index < 3; ++index) {
        glDisableVertexAttribArray(index);
    }
    // Both steps are needed: the loop sets the context, and this makes the cache forget. A
    // remembered "on" would leave array 0 off below.
    ccGLInvalidateStateCache();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    EXPECT_TRUE(attribEnabled(0));
    EXPECT_FALSE(attribEnabled(1));
    EXPECT_TRUE(attribEnabled(2));

    // behind the functions' back: they believe array 0 is on and leave it
    glDisableVertexAttribArray(0);
    // The flags are the whole wanted set, not an addition: array 2 goes off because its flag is no
    // longer there.
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    EXPECT_FALSE(attribEnabled(0));
    EXPECT_FALSE(attribEnabled(2));
    // after an invalidation they switch it on again
    ccGLInvalidateStateCache();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    EXPECT_TRUE(attribEnabled(0));
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_None);
    EXPECT_FALSE(attribEnabled(0));
}

TEST_F(DirectorGLTest, BlendingOffIsOneAndZero) {
    // Source times one plus destination times zero is the plain source colour, so blending can be
    // switched off altogether.
    ccGLBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
    // The source factor ends as GL_ONE and not as the GL_SRC_ALPHA set above, so code that needs
    // its own factors sets them again afterwards.
    ccGLBlendResetToCache();
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    EXPECT_EQ(src, GL_ONE);
}
