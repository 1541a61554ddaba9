// The per-canvas registry of shared GL objects and per-frame values.
//
// Every record belongs to one canvas; lookups see only the records of the current canvas, which
// is the most recently created canvas still alive. Drawing code asks the registry for what it
// needs at the moment it draws instead of keeping pointers, because the objects go away with
// their canvas. GL thread only; no locks.
#ifndef KESTRUM_GL_CONTEXTINFO_H
#define KESTRUM_GL_CONTEXTINFO_H

#include <cstddef>
#include <vector>

// The record ids (spelled as the rest of the library knows them).
enum GLOABL_OBJECT_ID {
    OBJECT_TEMP_FBO_TEXTURE = 0,      // CDisplayTexture 4096 x 4096
    OBJECT_DEFAULT_IMAGE_FILTER = 1,  // CImageFilter of algorithm 13
    OBJECT_UCOLOR_PROGRAM = 2,        // CGLProgram "ucolor"
    OBJECT_TEXTSTYLE0_PROGRAM = 3,    // CGLProgram "textstyle0"
    OBJECT_TEXTSTYLE11_PROGRAM = 4,   // CGLProgram "textstyle11"
    OBJECT_PROJECTION_MATRIX = 5,     // float[16], column-major
    OBJECT_MODELVIEW_MATRIX = 6,      // float[16]
    OBJECT_MVP_MATRIX = 7,            // float[16]
    OBJECT_SCREENVIEW_SIZE = 8,       // int[2]: view window width, height in pixels
    OBJECT_CGL_CONTEXT = 9,           // void*[2]: the host's GL context object and its pixel format
};

typedef void (*OBJECT_FREE_FUNC)(void* object);

struct OBJECT_INFO_SAVE {
    GLOABL_OBJECT_ID id;
    void* owner;  // the canvas, compared by identity only
    void* object;
    OBJECT_FREE_FUNC freeFunc;
};

// Free functions for the value records (array delete; null is ignored).
void FreeMatrix(void* object);
void FreeViewSize(void* object);
void FreeCGLContextObject(void* object);

class CQVContextInfo {
public:
    static CQVContextInfo* GetCQVContextInfo();

    // Appends the canvas to the canvas list when it is new there, then makes it current.
    void SetCurrentContext(void* canvas);
    // Registers an object for the current canvas (the owner field is replaced). A record with
    // the same id already owned by the current canvas is released and overwritten.
    void Save(OBJECT_INFO_SAVE info);
    // The object of the first record with this id owned by the current canvas, or null.
    void* GetObject(GLOABL_OBJECT_ID id) const;
    // Releases every record of the canvas and drops it; the last canvas left becomes current.
    void FreeAll(void* canvas);

    void* GetCurrentContext() const { return m_pCurrent; }
    size_t GetRecordCount() const { return m_vecObjects.size(); }

    ~CQVContextInfo();

private:
    CQVContextInfo() = default;
    CQVContextInfo(const CQVContextInfo&) = delete;
    CQVContextInfo& operator=(const CQVContextInfo&) = delete;

    std::vector<OBJECT_INFO_SAVE> m_vecObjects;
    std::vector<void*> m_vecContexts;
    void* m_pCurrent = nullptr;
};

// The three setters behind the host's per-frame values: the content of an existing record of the
// current canvas is overwritten in place, otherwise a new array is registered.
// kind 0 projection, 1 model-view, 2 model-view-projection; other kinds are ignored (returns -1).
int QVSetShaderMatrix(int kind, const float matrix[16]);
int QVSetViewWindowSize(int width, int height);
int QVSetGLContextObject(void* context, void* pixelFormat);

// Whether an OpenGL context is current on the calling thread. A canvas is built on its GL
// objects, so it is opened only with one; without it every GL call would fail.
bool QVHasCurrentGLContext();

#endif  // KESTRUM_GL_CONTEXTINFO_H
