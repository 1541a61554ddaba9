/*
 * Creates an EGL context without a window and gives tests something to draw into. HeadlessGL walks
 * through display, initialisation, API, config and context, and stops at the first failure with a
 * message in error_. As the context has no surface, there is no default framebuffer, so drawing
 * goes through an OffscreenTarget, whose pixels are read back. GLTest shares one HeadlessGL among
 * the tests of a suite, and the GL calls of the targets rely on its context being current.
 */
#include "GLFixture.h"

#include "KeepLoaded.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
// Mesa's software rasteriser and the LLVM it compiles shaders with are not built with
// ThreadSanitizer: their own threads, fences and locks look like races and lock-order problems
// to it, with nothing of ours on the stacks but the GL call that reached the driver.
extern "C" const char* __tsan_default_suppressions() {
    return "race:swrast_dri.so\n"
           "deadlock:libLLVM\n"
           "race:libLLVM\n";
}
#endif

namespace pelorin_test {

namespace {

// Software rendering on llvmpipe, whatever GPU the machine has, unless the caller chose
// otherwise. Under ThreadSanitizer it rasterises on the calling thread.
void ChooseSoftwareRasteriser() {
    // The last argument, 0, keeps a value already in the environment. The variables must be set
    // before EGL loads the driver, which is why the constructor calls this first.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
#if defined(__SANITIZE_THREAD__)
    setenv("LP_NUM_THREADS", "0", 0);
#endif
}

}  // namespace

struct HeadlessGL::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

// Each early return leaves ok_ false and the handles reached so far in impl_, where the destructor
// finds and releases them.
HeadlessGL::HeadlessGL() : impl_(new Impl) {
    ChooseSoftwareRasteriser();
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error_ = "eglGetPlatformDisplayEXT is not available";
        return;
    }
    impl_->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (impl_->display == EGL_NO_DISPLAY) {
        error_ = "no surfaceless EGL display";
        return;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(impl_->display, &major, &minor)) {
        error_ = "eglInitialize failed";
        return;
    }
    // The binding applies to the contexts created afterwards; EGL's initial API is OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error_ = "desktop OpenGL is not available through EGL";
        return;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(impl_->display, configAttribs, &config, 1, &count) || count < 1) {
        config = EGL_NO_CONFIG_KHR;  // surfaceless contexts need no config
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    impl_->context = eglCreateContext(impl_->display, config, EGL_NO_CONTEXT, contextAttribs);
    if (impl_->context == EGL_NO_CONTEXT) {
        error_ = "eglCreateContext failed";
        return;
    }
    ok_ = makeCurrent();
    if (!ok_) error_ = "eglMakeCurrent failed";
    KeepLoaded("_dri.so");  // Mesa's driver, unloaded otherwise when EGL lets go of it
}

// The context is released from the thread first, because EGL puts off destroying one that is still
// current.
HeadlessGL::~HeadlessGL() {
    if (impl_->display != EGL_NO_DISPLAY) {
        eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (impl_->context != EGL_NO_CONTEXT) eglDestroyContext(impl_->display, impl_->context);
        eglTerminate(impl_->display);
    }
}

bool HeadlessGL::makeCurrent() {
    return impl_->context != EGL_NO_CONTEXT &&
           eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->context);
}

std::string HeadlessGL::renderer() const {
    // glGetString gives null without a current context, which becomes an empty string here.
    const GLubyte* r = glGetString(GL_RENDERER);
    return r ? reinterpret_cast<const char*>(r) : "";
}

OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_);
    glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The viewport is set to the target's size and, unlike the framebuffer binding, is not put
    // back by the destructor.
    glViewport(0, 0, width, height);
}

OffscreenTarget::~OffscreenTarget() {
    // Rebinds the earlier framebuffer before deleting this one. Nested targets must therefore die
    // in reverse order of creation, with the context still current.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_));
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &tex_);
}

std::vector<uint8_t> OffscreenTarget::read(int x, int y, int w, int h) const {
    std::vector<uint8_t> out(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
    GLint bound = 0;
    // Whatever is bound now is put back after the read, so reading one target does not disturb
    // drawing into another.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Rows are packed without padding to fit the buffer. With an alignment of 8, a row 3 pixels
    // wide would take 16 bytes instead of 12. The setting stays at 1 afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    return out;
}

uint32_t OffscreenTarget::pixel(int x, int y) const {
    std::vector<uint8_t> p = read(x, y, 1, 1);
    // Red goes into the top byte: the bytes 255, 128, 0, 255 give 0xFF8000FF.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

HeadlessGL* GLTest::gl_ = nullptr;

void GLTest::SetUpTestSuite() {
    if (!gl_) gl_ = new HeadlessGL;
}

void GLTest::TearDownTestSuite() {
    delete gl_;
    // Null again, so that the next suite's set-up makes a new context instead of using the deleted
    // one.
    gl_ = nullptr;
}

// A failed assertion here keeps the test body from running. The context is made current again each
// time, since an earlier test may have switched it.
void GLTest::SetUp() {
    ASSERT_NE(gl_, nullptr);
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    ASSERT_TRUE(gl_->makeCurrent());
}

HeadlessGL* GLTest::gl() { return gl_; }

}  // namespace pelorin_test
