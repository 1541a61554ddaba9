#ifndef PEL2D_CCTEXTUREATLAS_H
#define PEL2D_CCTEXTUREATLAS_H

// An array of textured quads that all use one texture, kept in a GL vertex buffer with a static
// index buffer and a vertex array object, and drawn with one indexed draw call. Callers address
// quads by index; an index outside the quads in use (or the capacity, for writes) is refused and
// the operation answers false with nothing changed.

#include <GL/gl.h>

#include "ccTypes.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCTexture2D;

/// Most quads an atlas holds: its indices are 16-bit, four vertices a quad.
enum {
    kCCTextureAtlasMaxQuads = 16384,
};

class CC_DLL CCTextureAtlas : public CCObject {
public:
    CCTextureAtlas();
    /// Frees the quads and indices, deletes the GL objects, releases the texture.
    virtual ~CCTextureAtlas();

    virtual unsigned int getTotalQuads();
    virtual unsigned int getCapacity();
    virtual CCTexture2D* getTexture();
    virtual void setTexture(CCTexture2D* texture);
    /// The quad array; marks the atlas dirty, since callers write through it.
    virtual ccV3F_C4B_T2F_Quad* getQuads();
    /// Replaces the array pointer only (nothing is freed, nothing marked).
    virtual void setQuads(ccV3F_C4B_T2F_Quad* quads);

    /// "<CCTextureAtlas | totalQuads = n>".
    const char* description();

    static CCTextureAtlas* create(const char* file, unsigned int capacity);
    static CCTextureAtlas* createWithTexture(CCTexture2D* texture, unsigned int capacity);
    /// The texture of the image file; false when it cannot be loaded.
    bool initWithFile(const char* file, unsigned int capacity);
    /// False when the capacity exceeds kCCTextureAtlasMaxQuads or memory runs out.
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);

    /// Copies the quad to the index (below the capacity); the quads in use reach at least to it.
    bool updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    /// Inserts at an index up to the quads in use; needs a free place.
    bool insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index);
    bool insertQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount);
    /// Moves one quad in use from one index to the other, shifting those between.
    bool insertQuadFromIndex(unsigned int fromIndex, unsigned int newIndex);
    bool removeQuadAtIndex(unsigned int index);
    bool removeQuadsAtIndex(unsigned int index, unsigned int amount);
    void removeAllQuads();
    /// New capacity (up to kCCTextureAtlasMaxQuads; more is refused with nothing changed).
    /// When memory runs out the atlas is left empty with capacity 0 and false is returned.
    bool resizeCapacity(unsigned int newCapacity);
    bool increaseTotalQuadsWith(unsigned int amount);
    /// Moves a block of quads inside the capacity, shifting those between.
    bool moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex);
    /// Moves the quads from the index to the end of those in use so that they start at newIndex.
    bool moveQuadsFromIndex(unsigned int index, unsigned int newIndex);
    bool fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount);

    /// All the quads in use, one draw call.
    void drawQuads();
    void drawNumberOfQuads(unsigned int n);
    /// Quads start .. start + n - 1 (within the capacity), one draw call; nothing for n = 0.
    void drawNumberOfQuads(unsigned int n, unsigned int start);

    /// Builds the GL objects again (their context was lost).
    void listenBackToForeground(CCObject* obj);

    bool isDirty() const { return m_bDirty; }
    void setDirty(bool dirty) { m_bDirty = dirty; }

private:
    void setupIndices();
    void setupVBOandVAO();
    void mapBuffers();

    GLushort* m_pIndices;
    GLuint m_uVAOname;
    GLuint m_pBuffersVBO[2];  // vertices, indices
    bool m_bDirty;
    unsigned int m_uTotalQuads;
    unsigned int m_uCapacity;
    CCTexture2D* m_pTexture;
    ccV3F_C4B_T2F_Quad* m_pQuads;
    unsigned int m_uUploadedQuads;  // quads the vertex buffer holds since the last upload
};

NS_CC_END

#endif  // PEL2D_CCTEXTUREATLAS_H
