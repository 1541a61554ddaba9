// The surfaceless EGL context of the build-time painting programs.
#include "HeadlessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

namespace resource_tools {

namespace {

// Mesa's driver is unloaded when EGL lets go of it at the end of the process; the leak sanitizer
// then reports the 112 bytes the driver never frees against whatever module now holds their
// addresses (in an AddressSanitizer build, its own runtime), where no suppression can name them.
// Kept loaded, the driver still holds them and nothing is reported, while every leak of ours is.
int PinDriver(struct dl_phdr_info* info, size_t, void*) {
    const char* name = info->dlpi_name;
    if (name != nullptr && std::strstr(name, "_dri.so") != nullptr)
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

}  // namespace

std::unique_ptr<HeadlessContext> HeadlessContext::Create(std::string* error) {
    // Software rendering whatever GPU the build machine has: the pictures must not depend on it.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
#if defined(__SANITIZE_THREAD__)
    // Mesa's rasteriser threads are not built with ThreadSanitizer: rasterise on this thread.
    setenv("LP_NUM_THREADS", "0", 0);
#endif
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        *error = "eglGetPlatformDisplayEXT is not available";
        return nullptr;
    }
    std::unique_ptr<HeadlessContext> made(new HeadlessContext);
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        *error = "no surfaceless EGL display";
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        *error = "eglInitialize failed";
        return nullptr;
    }
    made->display_ = display;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = "desktop OpenGL is not available through EGL";
        return nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        *error = "eglCreateContext failed";
        return nullptr;
    }
    made->context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        *error = "eglMakeCurrent failed";
        return nullptr;
    }
    dl_iterate_phdr(PinDriver, nullptr);
    return made;
}

HeadlessContext::~HeadlessContext() {
    if (display_ == nullptr) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != nullptr) eglDestroyContext(display_, context_);
    eglTerminate(display_);
}

}  // namespace resource_tools
