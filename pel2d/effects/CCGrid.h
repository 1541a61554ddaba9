#ifndef PEL2D_CCGRID_H
#define PEL2D_CCGRID_H

// The grid a node may hold: while a grid is active, everything the node's subtree draws goes
// through it. The node's visit calls beforeDraw before the node's transform, which redirects
// drawing into the grid's off-screen texture under a pixel projection, and afterDraw after the
// subtree, which restores framebuffer, clear colour and projection and draws the texture through
// the grid's vertices. CCGrid3D draws it as one mesh of (columns + 1) x (rows + 1) points that
// effects displace one by one; CCTiledGrid3D as one separate quad per cell that effects move
// apart. Grid sizes are whole numbers of at least 1 within the 16-bit index limits; other sizes
// make no grid.

#include <vector>

#include <GL/gl.h>

#include "CCDirector.h"
#include "ccTypes.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"

NS_CC_BEGIN

class CCNode;
class CCTexture2D;
class CCGrabber;
class CCGLProgram;

class CC_DLL CCGridBase : public CCObject {
public:
    CCGridBase();
    virtual ~CCGridBase(void);

    /// A grid over a new texture of the window's size (a power of two in each direction); null
    /// when it cannot be made.
    static CCGridBase* create(const CCSize& gridSize);
    /// A grid over the given texture.
    static CCGridBase* create(const CCSize& gridSize, CCTexture2D* texture, bool flipped);

    bool initWithSize(const CCSize& gridSize);
    bool initWithSize(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);

    /// Drawing goes through the grid while true; false after init. Switching it off re-applies
    /// the director's own projection.
    bool isActive(void) { return m_bActive; }
    void setActive(bool bActive);

    /// How many later grid actions start from this grid's current vertices.
    int getReuseGrid(void) { return m_nReuseGrid; }
    void setReuseGrid(int nReuseGrid) { m_nReuseGrid = nReuseGrid; }

    /// Columns (width) and rows (height).
    const CCSize& getGridSize(void) { return m_sGridSize; }
    /// One cell: the texture's content size over the grid size.
    const CCPoint& getStep(void) { return m_obStep; }
    void setStep(const CCPoint& step) { m_obStep = step; }
    CCTexture2D* getTexture(void) { return m_pTexture; }
    CCGrabber* getGrabber(void) { return m_pGrabber; }

    /// Texture rows run top-down; a change recalculates the vertices.
    bool isTextureFlipped(void) { return m_bIsTextureFlipped; }
    void setTextureFlipped(bool bFlipped);

    /// Redirects the subtree's drawing into the grid's texture under a pixel projection.
    void beforeDraw(void);
    /// Restores framebuffer, clear colour and projection, then draws the texture through the
    /// grid (with the target's camera when it moved).
    void afterDraw(CCNode* pTarget);

    virtual void blit(void) {}
    virtual void reuse(void) {}
    virtual void calculateVertexPoints(void) {}

    /// Viewport and orthographic projection over the window in pixels.
    void set2DProjection(void);

protected:
    /// False until an initWithSize succeeded: such a grid draws nothing and leaves drawing as
    /// it is.
    bool isInitialised(void) const { return m_pTexture != NULL && m_pGrabber != NULL; }

    /// Whether a grid of this size can be drawn: whole numbers of at least 1 here; the mesh
    /// classes add their index limits.
    virtual bool acceptsGridSize(const CCSize& gridSize) const;

    bool m_bActive;
    int m_nReuseGrid;
    CCSize m_sGridSize;
    CCTexture2D* m_pTexture;  // retained
    CCPoint m_obStep;
    CCGrabber* m_pGrabber;  // owned
    bool m_bIsTextureFlipped;
    CCGLProgram* m_pShaderProgram;  // the shared program, not retained
    ccDirectorProjection m_directorProjection;
};

/// The continuous mesh: grid point (i, j) is vertex i * (rows + 1) + j.
class CC_DLL CCGrid3D : public CCGridBase {
public:
    static CCGrid3D* create(const CCSize& gridSize);
    static CCGrid3D* create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);

    /// The point's vertex now and before any effect; a point outside the grid reads as zero
    /// and is not written.
    ccVertex3F vertex(const CCPoint& pos);
    ccVertex3F originalVertex(const CCPoint& pos);
    void setVertex(const CCPoint& pos, const ccVertex3F& vertex);

    virtual void blit(void);
    /// While the reuse count is above 0: the current vertices become the original ones and the
    /// count goes down by one.
    virtual void reuse(void);
    virtual void calculateVertexPoints(void);

    const std::vector<ccVertex3F>& getVertices(void) const { return m_vertices; }
    const std::vector<ccVertex3F>& getOriginalVertices(void) const { return m_originalVertices; }
    /// (u, v) per vertex.
    const std::vector<GLfloat>& getTexCoordinates(void) const { return m_texCoordinates; }
    /// Six per cell, cell (x, y) at 6 * (y * columns + x).
    const std::vector<GLushort>& getIndices(void) const { return m_indices; }

protected:
    virtual bool acceptsGridSize(const CCSize& gridSize) const;
    /// The vertex number of a point inside the grid, or -1.
    int vertexIndex(const CCPoint& pos) const;

    std::vector<GLfloat> m_texCoordinates;
    std::vector<ccVertex3F> m_vertices;
    std::vector<ccVertex3F> m_originalVertices;
    std::vector<GLushort> m_indices;
};

/// Separate tiles: tile (i, j) is quad i * rows + j.
class CC_DLL CCTiledGrid3D : public CCGridBase {
public:
    static CCTiledGrid3D* create(const CCSize& gridSize);
    static CCTiledGrid3D* create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped);

    /// The tile now and before any effect; a tile outside the grid reads as zero and is not
    /// written.
    ccQuad3 tile(const CCPoint& pos);
    ccQuad3 originalTile(const CCPoint& pos);
    void setTile(const CCPoint& pos, const ccQuad3& coords);

    virtual void blit(void);
    virtual void reuse(void);
    virtual void calculateVertexPoints(void);

    const std::vector<ccQuad3>& getTiles(void) const { return m_vertices; }
    const std::vector<ccQuad3>& getOriginalTiles(void) const { return m_originalVertices; }
    /// Four (u, v) per tile, corners in the quad's order.
    const std::vector<GLfloat>& getTexCoordinates(void) const { return m_texCoordinates; }
    const std::vector<GLushort>& getIndices(void) const { return m_indices; }

protected:
    virtual bool acceptsGridSize(const CCSize& gridSize) const;
    /// The quad number of a tile inside the grid, or -1.
    int tileIndex(const CCPoint& pos) const;

    std::vector<GLfloat> m_texCoordinates;
    std::vector<ccQuad3> m_vertices;
    std::vector<ccQuad3> m_originalVertices;
    std::vector<GLushort> m_indices;
};

NS_CC_END

#endif  // PEL2D_CCGRID_H
