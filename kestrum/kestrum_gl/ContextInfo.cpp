/*
 * Keeps one process-wide list of records, each tying an id and an object to the canvas that was
 * current when it was saved. Save, GetObject and the three value setters all work through
 * m_pCurrent, so SetCurrentContext has to come first for a canvas to own anything; before that,
 * records belong to the null owner. FreeAll ends a canvas by running the free functions of its
 * records and choosing the next current canvas.
 */
#include "kestrum/kestrum_gl/ContextInfo.h"

#include "kestrum/common/Check.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
CQVContextInfo* s_CQVContextInfo = nullptr;
}

// The casts in these three functions must name the element type that FindOrRegister allocated,
// because delete[] through another type is undefined.
void FreeMatrix(void* object) { delete[] static_cast<float*>(object); }
void FreeViewSize(void* object) { delete[] static_cast<int*>(object); }
void FreeCGLContextObject(void* object) { delete[] static_cast<void**>(object); }

CQVContextInfo* CQVContextInfo::GetCQVContextInfo() {
    // Created on first use on the GL thread and kept for the life of the process.
    if (!s_CQVContextInfo) s_CQVContextInfo = new CQVContextInfo();
    return s_CQVContextInfo;
}

CQVContextInfo::~CQVContextInfo() {
    for (OBJECT_INFO_SAVE& rec : m_vecObjects)
        if (rec.freeFunc) rec.freeFunc(rec.object);
    m_vecObjects.clear();
    m_vecContexts.clear();
}

void CQVContextInfo::SetCurrentContext(void* canvas) {
    // A canvas set again keeps its old place in the list. FreeAll falls back to the last entry, so
    // that is the canvas added last, not the one used last.
    if (std::find(m_vecContexts.begin(), m_vecContexts.end(), canvas) == m_vecContexts.end())
        m_vecContexts.push_back(canvas);
    m_pCurrent = canvas;
}

void CQVContextInfo::Save(OBJECT_INFO_SAVE info) {
    info.owner = m_pCurrent;
    for (OBJECT_INFO_SAVE& rec : m_vecObjects) {
        if (rec.id == info.id && rec.owner == m_pCurrent) {
            // Replacing the very same object must not free it.
            if (rec.freeFunc && rec.object != info.object) rec.freeFunc(rec.object);
            rec = info;
            return;
        }
    }
    m_vecObjects.push_back(info);
}

void* CQVContextInfo::GetObject(GLOABL_OBJECT_ID id) const {
    for (const OBJECT_INFO_SAVE& rec : m_vecObjects)
        if (rec.id == id && rec.owner == m_pCurrent) return rec.object;
    return nullptr;
}

void CQVContextInfo::FreeAll(void* canvas) {
    // Take the canvas's records out first, so that a free function that reaches the registry
    // (a render target releasing its texture) sees a consistent list.
    std::vector<OBJECT_INFO_SAVE> doomed;
    std::vector<OBJECT_INFO_SAVE> kept;
    for (const OBJECT_INFO_SAVE& rec : m_vecObjects) (rec.owner == canvas ? doomed : kept).push_back(rec);
    m_vecObjects.swap(kept);
    for (OBJECT_INFO_SAVE& rec : doomed)
        if (rec.freeFunc) rec.freeFunc(rec.object);

    auto it = std::find(m_vecContexts.begin(), m_vecContexts.end(), canvas);
    if (it != m_vecContexts.end()) m_vecContexts.erase(it);
    m_pCurrent = m_vecContexts.empty() ? nullptr : m_vecContexts.back();

    // This also fires when other canvases are still open and own records.
    if (!m_vecObjects.empty()) KS_TRACE("waring! there is other object in CQVContextInfo.\n");
}

namespace {
// Returns the current canvas's array for id, creating it zero-filled on first use. The owner is
// left null here because Save fills it in. Later calls find the same array, so count and freeFunc
// matter only the first time.
template <typename T>
T* FindOrRegister(GLOABL_OBJECT_ID id, size_t count, OBJECT_FREE_FUNC freeFunc) {
    CQVContextInfo* info = CQVContextInfo::GetCQVContextInfo();
    T* values = static_cast<T*>(info->GetObject(id));
    if (!values) {
        values = new T[count]();
        OBJECT_INFO_SAVE rec = {id, nullptr, values, freeFunc};
        info->Save(rec);
    }
    return values;
}
}  // namespace

int QVSetShaderMatrix(int kind, const float matrix[16]) {
    static const GLOABL_OBJECT_ID kIds[3] = {OBJECT_PROJECTION_MATRIX, OBJECT_MODELVIEW_MATRIX, OBJECT_MVP_MATRIX};
    // Checked before the lookup, so a rejected call neither indexes past kIds nor registers an
    // array.
    if (kind < 0 || kind > 2 || !matrix) return -1;
    float* values = FindOrRegister<float>(kIds[kind], 16, FreeMatrix);
    std::memcpy(values, matrix, 16 * sizeof(float));
    return 0;
}

int QVSetViewWindowSize(int width, int height) {
    int* values = FindOrRegister<int>(OBJECT_SCREENVIEW_SIZE, 2, FreeViewSize);
    values[0] = width;
    values[1] = height;
    return 0;
}

int QVSetGLContextObject(void* context, void* pixelFormat) {
    void** values = FindOrRegister<void*>(OBJECT_CGL_CONTEXT, 2, FreeCGLContextObject);
    values[0] = context;
    values[1] = pixelFormat;
    return 0;
}

bool QVHasCurrentGLContext() {
    // Without a current context the GL dispatch answers every query with nothing.
    return glGetString(GL_VERSION) != nullptr;
}
