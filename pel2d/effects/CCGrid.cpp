// Grids: the window texture and its grabber, the pixel projection around a node's drawing, and
// the two meshes the texture is drawn through.
#include "CCGrid.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CCCamera.h"
#include "CCDisplayChanges.h"
#include "base_nodes/CCNode.h"
#include "effects/CCGrabber.h"
#include "kmath.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCPointExtension.h"
#include "textures/CCTexture2D.h"

NS_CC_BEGIN

namespace {

// The largest grids 16-bit indices can draw.
const float kMaxMeshPoints = 65536.0f;
// Four vertices for each tile: 16384 * 4 = 65536, so the highest index is 65535.
const float kMaxTiles = 16384.0f;

// A new T handed to init; autoreleased when init answers true, else deleted and null.
template <typename T, typename Init>
T* createGrid(Init init) {
    T* pGrid = new T();
    if (init(pGrid)) {
        pGrid->autorelease();
        return pGrid;
    }
    delete pGrid;
    return NULL;
}

// Infinity equals its own floor and would pass the other two tests, hence isfinite. 3 is accepted;
// 0, 2.5 and NaN are not.
bool isWholeAtLeastOne(float value) { return std::isfinite(value) && value >= 1.0f && std::floor(value) == value; }

// One draw of textured triangles from client memory.
void drawMesh(CCGLProgram* pProgram, const GLfloat* pVertices, const GLfloat* pTexCoords, const GLushort* pIndices,
              size_t indexCount) {
    if (pProgram == NULL || pProgram->getProgram() == 0 || indexCount == 0) {
        return;
    }
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_TexCoords);
    pProgram->use();
    pProgram->setUniformsForBuiltins();

    // With no vertex array or buffer bound, the pointers below are taken as client addresses and
    // no other object's vertex array state is changed.
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, 0, pVertices);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, 0, pTexCoords);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, pIndices);
    CC_INCREMENT_GL_DRAWS(1);
}

}  // namespace

// CCGridBase --------------------------------------------------------------------------------------

CCGridBase::CCGridBase()
    : m_bActive(false),
      m_nReuseGrid(0),
      m_pTexture(NULL),
      m_pGrabber(NULL),
      m_bIsTextureFlipped(false),
      m_pShaderProgram(NULL),
      m_directorProjection(kCCDirectorProjection2D) {}

// The shader program is not released, because initWithSize stores it without retaining it.
CCGridBase::~CCGridBase(void) {
    CC_SAFE_RELEASE(m_pTexture);
    CC_SAFE_RELEASE(m_pGrabber);
}

CCGridBase* CCGridBase::create(const CCSize& gridSize) {
    return createGrid<CCGridBase>([&](CCGridBase* p) { return p->initWithSize(gridSize); });
}

CCGridBase* CCGridBase::create(const CCSize& gridSize, CCTexture2D* texture, bool flipped) {
    return createGrid<CCGridBase>([&](CCGridBase* p) { return p->initWithSize(gridSize, texture, flipped); });
}

// The sizes later serve as divisors for the step and as loop bounds, so each must be a whole
// number of at least 1.
bool CCGridBase::acceptsGridSize(const CCSize& gridSize) const {
    return isWholeAtLeastOne(gridSize.width) && isWholeAtLeastOne(gridSize.height);
}

// Makes a texture that covers the window and hands it to the other overload. The sides come from
// ccNextPOT, while the window size itself is passed along as the content size.
bool CCGridBase::initWithSize(const CCSize& gridSize) {
    if (!acceptsGridSize(gridSize)) {
        return false;
    }
    CCSize s = CCDirector::sharedDirector()->getWinSizeInPixels();
    unsigned long potWide = ccNextPOT(static_cast<unsigned long>(s.width));
    unsigned long potHigh = ccNextPOT(static_cast<unsigned long>(s.height));
    // a window without pixels has nothing to grab
    if (potWide == 0 || potHigh == 0) {
        return false;
    }

    // Four bytes for each RGBA pixel, zeroed so that the texture starts out transparent black.
    // Sides of 1024 by 1024 take 4194304 bytes.
    void* data = calloc(static_cast<size_t>(potWide) * potHigh * 4, 1);
    if (data == NULL) {
        return false;
    }
    CCTexture2D* pTexture = new CCTexture2D();
    pTexture->initWithData(data, kCCTexture2DPixelFormat_RGBA8888, static_cast<unsigned int>(potWide),
                           static_cast<unsigned int>(potHigh), s);
    free(data);

    bool ok = initWithSize(gridSize, pTexture, false);
    // On success the grid holds its own reference by now. On failure this drops the only one and
    // the texture goes away.
    pTexture->release();
    return ok;
}

// Arguments are checked before any member changes, so a refused call leaves the grid as it was. It
// can be called again on a living grid: the old texture and grabber are released and replaced.
bool CCGridBase::initWithSize(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped) {
    if (pTexture == NULL || !acceptsGridSize(gridSize)) {
        return false;
    }
    m_bActive = false;
    m_nReuseGrid = 0;
    m_sGridSize = gridSize;

    // Retain comes before release, in case the same texture is passed in again and the grid holds
    // its last reference.
    CC_SAFE_RETAIN(pTexture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = pTexture;
    m_bIsTextureFlipped = bFlipped;

    CCSize texSize = m_pTexture->getContentSize();
    // Size of one cell in the units of the texture's content size: a width of 480 over 10 columns
    // gives 48.
    m_obStep.x = texSize.width / m_sGridSize.width;
    m_obStep.y = texSize.height / m_sGridSize.height;

    CC_SAFE_RELEASE(m_pGrabber);
    m_pGrabber = new CCGrabber();
    m_pGrabber->grab(m_pTexture);

    m_pShaderProgram = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    // Comes last because the mesh is computed from the texture, the grid size, the step and the
    // flip flag set above.
    calculateVertexPoints();
    return true;
}

void CCGridBase::setActive(bool bActive) {
    if (bActive != m_bActive) {
        CCDisplayChanges::setNeedsDisplay();
    }
    m_bActive = bActive;
    if (!bActive) {
        // undo the pixel projection of beforeDraw
        CCDirector* pDirector = CCDirector::sharedDirector();
        // Setting the director's current projection again makes it replace the matrices left by
        // set2DProjection. This happens on every call with false, also when the grid was inactive
        // already.
        pDirector->setProjection(pDirector->getProjection());
    }
}

void CCGridBase::setTextureFlipped(bool bFlipped) {
    if (m_bIsTextureFlipped != bFlipped) {
        m_bIsTextureFlipped = bFlipped;
        // In both meshes below this rebuilds the positions as well as the texture coordinates, so
        // vertices that were moved return to the flat grid.
        calculateVertexPoints();
    }
}

// Sets an orthographic projection whose extents equal the viewport's, so one unit is one viewport
// pixel with the origin at the lower left. It leaves the model-view stack selected and loaded with
// the identity.
void CCGridBase::set2DProjection() {
    CCDirector* pDirector = CCDirector::sharedDirector();
    CCSize size = pDirector->getWinSizeInPixels();
    float scale = pDirector->getContentScaleFactor();

    glViewport(0, 0, static_cast<GLsizei>(size.width * scale), static_cast<GLsizei>(size.height * scale));
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();

    kmMat4 orthoMatrix;
    kmMat4OrthographicProjection(&orthoMatrix, 0, size.width * scale, 0, size.height * scale, -1, 1);
    kmGLMultMatrix(&orthoMatrix);

    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();

    ccSetProjectionMatrixDirty();
}

void CCGridBase::beforeDraw(void) {
    if (!isInitialised()) {
        return;
    }
    // Only the kind of projection is noted, for afterDraw to set again. The two calls therefore
    // belong together around the target's drawing.
    m_directorProjection = CCDirector::sharedDirector()->getProjection();
    set2DProjection();
    m_pGrabber->beforeRender(m_pTexture);
}

void CCGridBase::afterDraw(CCNode* pTarget) {
    if (!isInitialised()) {
        return;
    }
    // Has to come first: the mesh must be drawn to the framebuffer that was bound before, not into
    // the texture it samples.
    m_pGrabber->afterRender(m_pTexture);

    // The mesh is drawn under the director's own projection, not the flat pixel one used for
    // grabbing.
    CCDirector::sharedDirector()->setProjection(m_directorProjection);

    if (pTarget->getCamera()->isDirty()) {
        const CCPoint& offset = pTarget->getAnchorPointInPoints();
        // the camera turns around the anchor point
        kmGLTranslatef(offset.x, offset.y, 0);
        pTarget->getCamera()->locate();
        // Takes back the shift to the anchor point, so that only the camera's own transform
        // remains.
        kmGLTranslatef(-offset.x, -offset.y, 0);
    }

    // blit does not bind a texture itself; it samples whatever is bound here.
    ccGLBindTexture2D(m_pTexture->getName());
    blit();
}

// CCGrid3D ----------------------------------------------------------------------------------------

CCGrid3D* CCGrid3D::create(const CCSize& gridSize) {
    return createGrid<CCGrid3D>([&](CCGrid3D* p) { return p->initWithSize(gridSize); });
}

CCGrid3D* CCGrid3D::create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped) {
    return createGrid<CCGrid3D>([&](CCGrid3D* p) { return p->initWithSize(gridSize, pTexture, bFlipped); });
}

bool CCGrid3D::acceptsGridSize(const CCSize& gridSize) const {
    // Neighbouring cells share corners, so a grid has one more vertex than cells in each
    // direction. 255 by 255 cells need 256 * 256 = 65536 vertices and just fit; 256 by 255 need
    // 65792 and are refused.
    return CCGridBase::acceptsGridSize(gridSize) && (gridSize.width + 1) * (gridSize.height + 1) <= kMaxMeshPoints;
}

int CCGrid3D::vertexIndex(const CCPoint& pos) const {
    // Written as a negated range test so that NaN, which fails every comparison, is turned away
    // too. The upper bounds are included, as the last corner lies at the grid size itself.
    if (!(pos.x >= 0 && pos.x <= m_sGridSize.width && pos.y >= 0 && pos.y <= m_sGridSize.height)) {
        return -1;
    }
    int rows = static_cast<int>(m_sGridSize.height);
    // Vertices are stored column by column. With 3 rows a column has 4 corners, so (2, 1) is at 2
    // * 4 + 1 = 9. Fractions are cut off.
    return static_cast<int>(pos.x) * (rows + 1) + static_cast<int>(pos.y);
}

ccVertex3F CCGrid3D::vertex(const CCPoint& pos) {
    int index = vertexIndex(pos);
    // A position outside the grid reads as the zero vertex; setVertex ignores such a position.
    return index < 0 ? vertex3(0, 0, 0) : m_vertices[static_cast<size_t>(index)];
}

ccVertex3F CCGrid3D::originalVertex(const CCPoint& pos) {
    int index = vertexIndex(pos);
    return index < 0 ? vertex3(0, 0, 0) : m_originalVertices[static_cast<size_t>(index)];
}

void CCGrid3D::setVertex(const CCPoint& pos, const ccVertex3F& vertex) {
    int index = vertexIndex(pos);
    if (index >= 0) {
        m_vertices[static_cast<size_t>(index)] = vertex;
        CCDisplayChanges::setNeedsDisplay();
    }
}

void CCGrid3D::blit(void) {
    // The vertices are passed as a flat run of floats, three for each, so ccVertex3F must have no
    // padding.
    drawMesh(m_pShaderProgram, &m_vertices[0].x, m_texCoordinates.data(), m_indices.data(), m_indices.size());
}

void CCGrid3D::reuse(void) {
    // While the counter is above 0, each call makes the current shape the new original and uses up
    // one count. At 0 the originals stay as they are.
    if (m_nReuseGrid > 0) {
        m_originalVertices = m_vertices;
        --m_nReuseGrid;
    }
}

// Builds the flat mesh: a position and a texture coordinate for each corner, and two triangles for
// each cell. The index formula has to agree with vertexIndex, or setVertex would move the wrong
// corner.
void CCGrid3D::calculateVertexPoints(void) {
    float width = static_cast<float>(m_pTexture->getPixelsWide());
    float height = static_cast<float>(m_pTexture->getPixelsHigh());
    float imageH = m_pTexture->getContentSizeInPixels().height;
    int columns = static_cast<int>(m_sGridSize.width);
    int rows = static_cast<int>(m_sGridSize.height);

    size_t points = static_cast<size_t>(columns + 1) * static_cast<size_t>(rows + 1);
    m_vertices.assign(points, vertex3(0, 0, 0));
    m_texCoordinates.assign(points * 2, 0.0f);
    m_indices.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows) * 6, 0);

    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < rows; ++y) {
            float x1 = x * m_obStep.x;
            float x2 = x1 + m_obStep.x;
            float y1 = y * m_obStep.y;
            float y2 = y1 + m_obStep.y;

            // a to d are the lower left, lower right, upper right and upper left corners. With 3
            // rows, the cell (1, 2) has a = 6, b = 10, c = 11 and d = 7.
            GLushort a = static_cast<GLushort>(x * (rows + 1) + y);
            GLushort b = static_cast<GLushort>((x + 1) * (rows + 1) + y);
            GLushort c = static_cast<GLushort>((x + 1) * (rows + 1) + (y + 1));
            GLushort d = static_cast<GLushort>(x * (rows + 1) + (y + 1));

            // The triangles a-b-d and b-c-d share the diagonal from b to d.
            GLushort cell[6] = {a, b, d, b, c, d};
            // Cells lie row by row here, although vertices lie column by column. With 10 columns
            // the cell (2, 1) starts at 6 * 12 = 72.
            memcpy(&m_indices[static_cast<size_t>(6 * (y * columns + x))], cell, sizeof(cell));

            GLushort corners[4] = {a, b, c, d};
            ccVertex3F positions[4] = {vertex3(x1, y1, 0), vertex3(x2, y1, 0), vertex3(x2, y2, 0), vertex3(x1, y2, 0)};
            for (int i = 0; i < 4; ++i) {
                // A corner shared by up to four cells is simply written again by each of them.
                m_vertices[corners[i]] = positions[i];
                GLfloat* tex = &m_texCoordinates[static_cast<size_t>(corners[i]) * 2];
                tex[0] = positions[i].x / width;
                // The division is by the full texture height, but the flip is about the image
                // height. For an image 640 high in a texture 1024 high, y = 0 maps to 0.625 when
                // flipped and to 0 otherwise.
                tex[1] = m_bIsTextureFlipped ? (imageH - positions[i].y) / height : positions[i].y / height;
            }
        }
    }
    // The originals begin as the flat mesh; later setVertex calls leave them alone.
    m_originalVertices = m_vertices;
}

// CCTiledGrid3D -----------------------------------------------------------------------------------

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize) {
    return createGrid<CCTiledGrid3D>([&](CCTiledGrid3D* p) { return p->initWithSize(gridSize); });
}

CCTiledGrid3D* CCTiledGrid3D::create(const CCSize& gridSize, CCTexture2D* pTexture, bool bFlipped) {
    return createGrid<CCTiledGrid3D>([&](CCTiledGrid3D* p) { return p->initWithSize(gridSize, pTexture, bFlipped); });
}

bool CCTiledGrid3D::acceptsGridSize(const CCSize& gridSize) const {
    // Tiles share no corners, so the limit is on the tile count: 128 by 128 is exactly 16384 and
    // is accepted.
    return CCGridBase::acceptsGridSize(gridSize) && gridSize.width * gridSize.height <= kMaxTiles;
}

int CCTiledGrid3D::tileIndex(const CCPoint& pos) const {
    // The upper bounds are excluded here, unlike in vertexIndex, because this counts tiles and not
    // corners.
    if (!(pos.x >= 0 && pos.x < m_sGridSize.width && pos.y >= 0 && pos.y < m_sGridSize.height)) {
        return -1;
    }
    int rows = static_cast<int>(m_sGridSize.height);
    // Column by column again, but without the extra corner: with 3 rows, tile (2, 1) is at 2 * 3 +
    // 1 = 7.
    return static_cast<int>(pos.x) * rows + static_cast<int>(pos.y);
}

ccQuad3 CCTiledGrid3D::tile(const CCPoint& pos) {
    int index = tileIndex(pos);
    // Outside the grid the answer is a value-initialised quad, and setTile does nothing there.
    return index < 0 ? ccQuad3() : m_vertices[static_cast<size_t>(index)];
}

ccQuad3 CCTiledGrid3D::originalTile(const CCPoint& pos) {
    int index = tileIndex(pos);
    return index < 0 ? ccQuad3() : m_originalVertices[static_cast<size_t>(index)];
}

void CCTiledGrid3D::setTile(const CCPoint& pos, const ccQuad3& coords) {
    int index = tileIndex(pos);
    if (index >= 0) {
        m_vertices[static_cast<size_t>(index)] = coords;
        CCDisplayChanges::setNeedsDisplay();
    }
}

void CCTiledGrid3D::blit(void) {
    // Each quad is read as twelve floats starting at bl, so the member order of ccQuad3 must match
    // the corner order of the texture coordinates: bl, br, tl, tr.
    drawMesh(m_pShaderProgram, &m_vertices[0].bl.x, m_texCoordinates.data(), m_indices.data(), m_indices.size());
}

void CCTiledGrid3D::reuse(void) {
    if (m_nReuseGrid > 0) {
        // Same counter scheme as in CCGrid3D, applied to whole tiles.
        m_originalVertices = m_vertices;
        --m_nReuseGrid;
    }
}

// Gives each tile four vertices of its own, so that setTile can move one tile without pulling at
// its neighbours.
void CCTiledGrid3D::calculateVertexPoints(void) {
    float width = static_cast<float>(m_pTexture->getPixelsWide());
    float height = static_cast<float>(m_pTexture->getPixelsHigh());
    float imageH = m_pTexture->getContentSizeInPixels().height;
    int columns = static_cast<int>(m_sGridSize.width);
    int rows = static_cast<int>(m_sGridSize.height);
    size_t tiles = static_cast<size_t>(columns) * static_cast<size_t>(rows);

    m_vertices.assign(tiles, ccQuad3());
    m_texCoordinates.assign(tiles * 8, 0.0f);
    m_indices.assign(tiles * 6, 0);

    size_t k = 0;
    for (int x = 0; x < columns; ++x) {
        // k advances in step with both loops and so equals x * rows + y, the value tileIndex
        // computes.
        for (int y = 0; y < rows; ++y, ++k) {
            float x1 = x * m_obStep.x;
            float x2 = x1 + m_obStep.x;
            float y1 = y * m_obStep.y;
            float y2 = y1 + m_obStep.y;

            ccQuad3& quad = m_vertices[k];
            quad.bl = vertex3(x1, y1, 0);
            quad.br = vertex3(x2, y1, 0);
            quad.tl = vertex3(x1, y2, 0);
            quad.tr = vertex3(x2, y2, 0);

            if (m_bIsTextureFlipped) {
                // The quad's positions are stored already, so changing y1 and y2 now affects the
                // texture coordinates alone.
                y1 = imageH - y1;
                y2 = imageH - y2;
            }
            GLfloat coords[8] = {x1 / width, y1 / height, x2 / width, y1 / height,
                                 x1 / width, y2 / height, x2 / width, y2 / height};
            memcpy(&m_texCoordinates[k * 8], coords, sizeof(coords));
        }
    }

    for (size_t i = 0; i < tiles; ++i) {
        // Tile 2 has base 8 and the indices 8, 9, 10 and 9, 10, 11. The last permitted tile,
        // 16383, has base 65532 and ends at 65535, so the casts lose nothing.
        GLushort base = static_cast<GLushort>(i * 4);
        GLushort quadIndices[6] = {base,
                                   static_cast<GLushort>(base + 1),
                                   static_cast<GLushort>(base + 2),
                                   static_cast<GLushort>(base + 1),
                                   static_cast<GLushort>(base + 2),
                                   static_cast<GLushort>(base + 3)};
        memcpy(&m_indices[i * 6], quadIndices, sizeof(quadIndices));
    }
    m_originalVertices = m_vertices;
}

NS_CC_END
