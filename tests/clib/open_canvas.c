/* A C program on libkestrum's interface, as another program would use it: it makes an OpenGL
 * context current, ignores the file-size limit's signal (so that a write past the limit fails as
 * on a full disk instead of ending the program), points the library at its resources, opens the
 * brush package, opens a canvas on a new document, paints a stroke, undoes it and closes
 * everything again, checking what the interface reports on the way. The build compiles it
 * against the source tree's header; the packaging test compiles it against an installed copy
 * found through pkg-config.
 *
 * Usage: open_canvas <resource folder> <scratch folder>. Prints "ok" and returns 0 on success. */
/* SIGXFSZ is POSIX, not C99. */
#define _POSIX_C_SOURCE 200809L

#include <kestrum/kestrum.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <signal.h>
#include <stdio.h>
#include <string.h>

static int refreshes = 0;

/* The host refresh callback: kind 1 when a refresh has completed. */
static int on_refresh(int kind, int value) {
    (void)value;
    if (kind == 1) ++refreshes;
    return 0;
}

static int fail(const char* what) {
    fprintf(stderr, "open_canvas: %s\n", what);
    return 1;
}

/* A desktop OpenGL context on EGL's surfaceless platform (no window), made current. */
static int make_context(void) {
    PFNEGLGETPLATFORMDISPLAYEXTPROC get_display =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    static const EGLint config_attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                            EGL_NONE};
    static const EGLint context_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    EGLDisplay display;
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint count = 0, major = 0, minor = 0;
    EGLContext context;
    if (get_display == NULL) return 0;
    display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API)) return 0;
    if (!eglChooseConfig(display, config_attribs, &config, 1, &count) || count < 1) config = EGL_NO_CONFIG_KHR;
    context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
    return context != EGL_NO_CONTEXT && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
}

int main(int argc, char** argv) {
    char package[4096], document[4096];
    CanvasHandle canvas;
    void* brush;
    int width = 0, height = 0, x = 0, y = 0, w = 0, h = 0, layer, i;

    if (argc != 3) return fail("usage: open_canvas <resource folder> <scratch folder>");
    if (snprintf(package, sizeof package, "%s/brush.dat", argv[1]) >= (int)sizeof package ||
        snprintf(document, sizeof document, "%s/c-client.qvdb", argv[2]) >= (int)sizeof document)
        return fail("the paths are too long");
    remove(document);

    /* First a current GL context, the file-size limit's signal ignored, the resources and the
     * brush package; then a canvas. */
    if (!make_context()) return fail("no OpenGL context");
    if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return fail("SIGXFSZ cannot be ignored");
    KSSetResourceDirectory(argv[1]);
    if (ZPD_Init(package) == NULL) return fail("the brush package cannot be opened");

    canvas = ZPD_OpenDatabaseAndTable2(document, on_refresh, -512, -512, 1024, 1024, 1024, 1024);
    if (canvas == NULL) return fail("the canvas cannot be opened");
    if (ZPD_GetCanvasSize(canvas, &width, &height) != 0 || width != 1024 || height != 1024)
        return fail("wrong display size");
    if (ZPD_Layer_GetCount(canvas) != 1) return fail("a new document should have one layer");
    layer = ZPD_Layer_GetActive(canvas);

    brush = ZPD_CreateBrushFromPackage(canvas, "brush_1.bru");
    if (brush == NULL) return fail("no brush from the package");
    ZPD_BeginOneStroke(canvas);
    for (i = 0; i <= 10; ++i) ZPD_StrokeTo(canvas, brush, 0x3060C0u, 100 + 20 * i, 100, 0.5f, i == 0 ? 5.1f : 0.02f);
    ZPD_StrokeTo(canvas, brush, 0x3060C0u, 300, 100, 0.5f, -1.0f);
    ZPD_EndOneStroke(canvas);
    if (ZPD_GetBoundRect(canvas, layer, &x, &y, &w, &h) != 0 || x > 100 || x + w < 300)
        return fail("the stroke is not in the layer");
    if (ZPD_UndoStroke(canvas) != 0) return fail("the stroke cannot be undone");
    ZPD_WaitRefreshed2(canvas);
    if (refreshes == 0) return fail("no refresh completed");

    ZPD_DestroyBursh(canvas, brush);
    ZPD_CloseDatabase(canvas);
    ZPD_Exit();
    remove(document);
    printf("ok\n");
    return 0;
}
