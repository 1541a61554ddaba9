// The headless GL harness itself: a compatibility context on the software rasteriser, a
// framebuffer object cleared and read back.
#include "GLFixture.h"

#include <string>

using pelorin_test::GLTest;
using pelorin_test::OffscreenTarget;

TEST_F(GLTest, ContextIsDesktopCompatibilityOnSoftwareRasteriser) {
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.find("OpenGL ES"), std::string::npos) << version;
    // Compares the leading digit of the version string as a character, so the major version must
    // be at least 2.
    EXPECT_GE(version[0], '2') << version;
    // Fixed-function matrix calls exist only in the compatibility profile.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A context without the matrix calls would have left an error here.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_NE(gl()->renderer().find("llvmpipe"), std::string::npos) << gl()->renderer();
}

TEST_F(GLTest, ClearedFramebufferReadsBack) {
    OffscreenTarget target(16, 8);
    ASSERT_TRUE(target.complete());
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The scissor box limits the second clear to x 0 to 3 and y 0 to 1; the rest keeps the red of
    // the first.
    glScissor(0, 0, 4, 2);
    glClearColor(0.0f, 0.0f, 1.0f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(target.pixel(10, 5), 0xFF0000FFu);
    // Alpha 0.5 is stored as 0x80, since 0.5 * 255 = 127.5 rounds up.
    EXPECT_EQ(target.pixel(0, 0), 0x0000FF80u);  // bottom row first
    EXPECT_EQ(target.pixel(3, 1), 0x0000FF80u);
    // Together with (3, 1) this pins the right edge of the box.
    EXPECT_EQ(target.pixel(4, 1), 0xFF0000FFu);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTest, TargetRestoresTheFramebufferItFound) {
    OffscreenTarget outer(4, 4);
    GLint inner_bound = 0;
    {
        // Constructing a target binds it; leaving this scope must bind the outer one again, not
        // framebuffer 0.
        OffscreenTarget inner(4, 4);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &inner_bound);
        EXPECT_EQ(GLuint(inner_bound), inner.framebuffer());
    }
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), outer.framebuffer());
}
