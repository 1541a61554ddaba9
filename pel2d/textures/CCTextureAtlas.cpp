// The texture atlas: quad storage, index bookkeeping, GL buffers and the single draw call.
#include "CCTextureAtlas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cocoa/CCString.h"
#include "shaders/CCGLProgram.h"
#include "shaders/ccGLStateCache.h"
#include "support/CCNotificationCenter.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureCache.h"

// Keeps an array of textured quads in memory and draws a range of them with one indexed GL call.
// The memory array is the master copy: editing methods shift and overwrite it, and a draw sends it
// to the vertex buffer when the dirty flag is set or the buffer holds too few quads. Indices
// follow a fixed pattern and change only with the capacity. The total never exceeds the capacity,
// and the bounds checks subtract on the strength of that. An init method must succeed before quads
// are edited or drawn.
NS_CC_BEGIN

namespace {

const char* const kEventComeToForeground = "event_come_to_foreground";
const size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_Quad);
// Two triangles of three 16-bit indices, 12 bytes a quad.
const size_t kIndexBytesPerQuad = 6 * sizeof(GLushort);

}  // namespace

CCTextureAtlas::CCTextureAtlas()
    : m_pIndices(NULL),
      m_uVAOname(0),
      m_bDirty(false),
      m_uTotalQuads(0),
      m_uCapacity(0),
      m_pTexture(NULL),
      m_pQuads(NULL),
      m_uUploadedQuads(0) {
    m_pBuffersVBO[0] = m_pBuffersVBO[1] = 0;
}

CCTextureAtlas::~CCTextureAtlas() {
    free(m_pQuads);
    free(m_pIndices);
    // Zero names are ignored by glDeleteBuffers, so a half-filled pair needs no separate handling.
    if (m_pBuffersVBO[0] != 0 || m_pBuffersVBO[1] != 0) {
        glDeleteBuffers(2, m_pBuffersVBO);
    }
    if (m_uVAOname != 0) {
        glDeleteVertexArrays(1, &m_uVAOname);
    }
    CC_SAFE_RELEASE(m_pTexture);
    // Without this the notification center could still call an atlas that no longer exists.
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, kEventComeToForeground);
}

unsigned int CCTextureAtlas::getTotalQuads() { return m_uTotalQuads; }

unsigned int CCTextureAtlas::getCapacity() { return m_uCapacity; }

CCTexture2D* CCTextureAtlas::getTexture() { return m_pTexture; }

void CCTextureAtlas::setTexture(CCTexture2D* texture) {
    // Retain comes before release so that setting the current texture again cannot destroy it.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
}

ccV3F_C4B_T2F_Quad* CCTextureAtlas::getQuads() {
    // Writes through the returned pointer cannot be seen here, so the quads are assumed changed.
    // The next upload clears the flag, so later writes need a fresh call. The pointer also goes
    // stale when resizeCapacity reallocates the array.
    m_bDirty = true;
    return m_pQuads;
}

void CCTextureAtlas::setQuads(ccV3F_C4B_T2F_Quad* quads) { m_pQuads = quads; }

const char* CCTextureAtlas::description() {
    return CCString::createWithFormat("<CCTextureAtlas | totalQuads = %u>", m_uTotalQuads)->getCString();
}

CCTextureAtlas* CCTextureAtlas::create(const char* file, unsigned int capacity) {
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (atlas->initWithFile(file, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return NULL;
}

CCTextureAtlas* CCTextureAtlas::createWithTexture(CCTexture2D* texture, unsigned int capacity) {
    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (atlas->initWithTexture(texture, capacity)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return NULL;
}

bool CCTextureAtlas::initWithFile(const char* file, unsigned int capacity) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    if (texture == NULL) {
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool CCTextureAtlas::initWithTexture(CCTexture2D* texture, unsigned int capacity) {
    // Indices are 16 bits wide and each quad uses four vertices, so numbering can reach at most
    // vertex 65535, the last one of quad 16383.
    if (capacity > kCCTextureAtlasMaxQuads) {
        return false;
    }
    m_uCapacity = capacity;
    m_uTotalQuads = 0;
    setTexture(texture);

    // At least one slot is requested because malloc(0) may return null, which would look like a
    // failed allocation for an empty atlas.
    m_pQuads = static_cast<ccV3F_C4B_T2F_Quad*>(malloc(std::max<size_t>(capacity, 1) * kQuadBytes));
    m_pIndices = static_cast<GLushort*>(malloc(std::max<size_t>(capacity, 1) * kIndexBytesPerQuad));
    if (m_pQuads == NULL || m_pIndices == NULL) {
        // Undoes everything done so far, since one of the two blocks may have been obtained. The
        // nulled pointers keep the destructor from freeing them again.
        free(m_pQuads);
        free(m_pIndices);
        m_pQuads = NULL;
        m_pIndices = NULL;
        CC_SAFE_RELEASE_NULL(m_pTexture);
        m_uCapacity = 0;
        return false;
    }
    // Zeroed quads have all corners at one point, so slots that were never written draw nothing.
    memset(m_pQuads, 0, capacity * kQuadBytes);
    memset(m_pIndices, 0, capacity * kIndexBytesPerQuad);

    CCNotificationCenter::sharedNotificationCenter()->addObserver(
        this, notificationSelector(CCTextureAtlas::listenBackToForeground), kEventComeToForeground, NULL);

    // The indices must be filled first, because setupVBOandVAO uploads them.
    setupIndices();
    setupVBOandVAO();
    m_bDirty = true;
    return true;
}

// Rebuilds the GL objects from the arrays in memory, which survive the loss of the context.
void CCTextureAtlas::listenBackToForeground(CCObject* obj) {
    CC_UNUSED_PARAM(obj);
    // the old names belonged to the lost context: they are not deleted here
    setupVBOandVAO();
    m_bDirty = true;
}

void CCTextureAtlas::setupIndices() {
    for (unsigned int i = 0; i < m_uCapacity; i++) {
        // Quad i owns vertices 4i to 4i + 3, split into triangles 0-1-2 and 3-2-1 that share the
        // edge between 1 and 2. Quad 2 thus gets the indices 8, 9, 10, 11, 10, 9.
        GLushort base = static_cast<GLushort>(i * 4);
        m_pIndices[i * 6 + 0] = base + 0;
        m_pIndices[i * 6 + 1] = base + 1;
        m_pIndices[i * 6 + 2] = base + 2;
        m_pIndices[i * 6 + 3] = base + 3;
        m_pIndices[i * 6 + 4] = base + 2;
        m_pIndices[i * 6 + 5] = base + 1;
    }
}

void CCTextureAtlas::setupVBOandVAO() {
    glGenVertexArrays(1, &m_uVAOname);
    // Bound before the attribute and index setup so that the vertex array object records it and a
    // draw only has to bind this one name.
    ccGLBindVAO(m_uVAOname);

    glGenBuffers(2, m_pBuffersVBO);

    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity * kQuadBytes), m_pQuads, GL_DYNAMIC_DRAW);
    m_uUploadedQuads = m_uCapacity;

    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    glEnableVertexAttribArray(kCCVertexAttrib_Position);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(kCCVertexAttrib_Color);
    // GL_TRUE scales the colour bytes to the range 0 to 1, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(kCCVertexAttrib_TexCoords);
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<GLvoid*>(offsetof(ccV3F_C4B_T2F, texCoords)));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity * kIndexBytesPerQuad), m_pIndices,
                 GL_STATIC_DRAW);

    // The vertex array must be unbound before the element buffer. The element binding is part of
    // its state, and the reverse order would leave it without indices.
    ccGLBindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CCTextureAtlas::mapBuffers() {
    // Keeps the element buffer binding below from being recorded in a vertex array that happens to
    // be bound. The buffers get new storage under their old names, so the atlas's own vertex array
    // stays valid.
    ccGLBindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity * kQuadBytes), m_pQuads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_uUploadedQuads = m_uCapacity;

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_pBuffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity * kIndexBytesPerQuad), m_pIndices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// quad operations -------------------------------------------------------------------------------

bool CCTextureAtlas::updateQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index) {
    if (quad == NULL || index >= m_uCapacity) {
        return false;
    }
    // Writing past the end extends the total: with 3 quads in use, index 7 makes it 8, and slots 3
    // to 6 are then counted with whatever they hold.
    m_uTotalQuads = std::max(index + 1, m_uTotalQuads);
    m_pQuads[index] = *quad;
    m_bDirty = true;
    return true;
}

bool CCTextureAtlas::insertQuad(ccV3F_C4B_T2F_Quad* quad, unsigned int index) { return insertQuads(quad, index, 1); }

bool CCTextureAtlas::insertQuads(ccV3F_C4B_T2F_Quad* quads, unsigned int index, unsigned int amount) {
    // The room left is computed by subtraction because index or total plus a huge amount could
    // wrap around and pass the check.
    if (quads == NULL || index > m_uTotalQuads || amount > m_uCapacity - m_uTotalQuads) {
        return false;
    }
    unsigned int remaining = m_uTotalQuads - index;
    if (remaining > 0) {
        // Opens the gap from the old tail. Inserting 2 quads at index 1 of 5 moves quads 1 to 4 up
        // to 3 to 6, and the total becomes 7.
        memmove(&m_pQuads[index + amount], &m_pQuads[index], remaining * kQuadBytes);
    }
    memmove(&m_pQuads[index], quads, amount * kQuadBytes);
    m_uTotalQuads += amount;
    m_bDirty = true;
    return true;
}

bool CCTextureAtlas::insertQuadFromIndex(unsigned int oldIndex, unsigned int newIndex) {
    if (oldIndex >= m_uTotalQuads || newIndex >= m_uTotalQuads) {
        return false;
    }
    if (oldIndex == newIndex) {
        return true;
    }
    ccV3F_C4B_T2F_Quad saved = m_pQuads[oldIndex];
    // The quads between the two places shift by one towards the vacated slot. Moving 4 to 1 shifts
    // 1 to 3 up; moving 1 to 4 shifts 2 to 4 down. The total stays the same.
    if (oldIndex > newIndex) {
        memmove(&m_pQuads[newIndex + 1], &m_pQuads[newIndex], (oldIndex - newIndex) * kQuadBytes);
    } else {
        memmove(&m_pQuads[oldIndex], &m_pQuads[oldIndex + 1], (newIndex - oldIndex) * kQuadBytes);
    }
    m_pQuads[newIndex] = saved;
    m_bDirty = true;
    return true;
}

bool CCTextureAtlas::removeQuadAtIndex(unsigned int index) { return removeQuadsAtIndex(index, 1); }

bool CCTextureAtlas::removeQuadsAtIndex(unsigned int index, unsigned int amount) {
    if (index > m_uTotalQuads || amount > m_uTotalQuads - index) {
        return false;
    }
    unsigned int remaining = m_uTotalQuads - (index + amount);
    if (remaining > 0) {
        // Closes the hole: removing 2 quads at index 1 of 6 moves quads 3 to 5 down to 1 to 3 and
        // leaves a total of 4. The slots behind them keep their old contents.
        memmove(&m_pQuads[index], &m_pQuads[index + amount], remaining * kQuadBytes);
    }
    m_uTotalQuads -= amount;
    m_bDirty = true;
    return true;
}

// Only the count is reset; the capacity, the array and its contents remain.
void CCTextureAtlas::removeAllQuads() { m_uTotalQuads = 0; }

bool CCTextureAtlas::resizeCapacity(unsigned int newCapacity) {
    if (newCapacity == m_uCapacity) {
        return true;
    }
    if (newCapacity > kCCTextureAtlasMaxQuads) {
        return false;
    }
    unsigned int oldCapacity = m_uCapacity;

    // realloc(p, 0) may free p: keep at least one slot allocated
    size_t slots = std::max<size_t>(newCapacity, 1);
    ccV3F_C4B_T2F_Quad* quads = static_cast<ccV3F_C4B_T2F_Quad*>(realloc(m_pQuads, slots * kQuadBytes));
    // Each result is stored at once, because a successful realloc invalidates the old pointer
    // while a failed one leaves the old block allocated.
    if (quads != NULL) {
        m_pQuads = quads;
    }
    GLushort* indices = static_cast<GLushort*>(realloc(m_pIndices, slots * kIndexBytesPerQuad));
    if (indices != NULL) {
        m_pIndices = indices;
    }
    if (quads == NULL || indices == NULL) {
        // each block is freed once: the new one where it was obtained, else the old one
        free(m_pQuads);
        free(m_pIndices);
        m_pQuads = NULL;
        m_pIndices = NULL;
        // With a capacity of 0, later draws return early and inserts of one or more quads are
        // refused, so the null arrays are not read.
        m_uCapacity = m_uTotalQuads = 0;
        return false;
    }

    // Shrinking below the number in use drops the quads at the end.
    m_uTotalQuads = std::min(m_uTotalQuads, newCapacity);
    m_uCapacity = newCapacity;
    if (newCapacity > oldCapacity) {
        // realloc leaves the added part undefined. Growing from 10 to 15 clears quads 10 to 14,
        // and the index array from element 60 on.
        memset(&m_pQuads[oldCapacity], 0, (newCapacity - oldCapacity) * kQuadBytes);
        memset(&m_pIndices[oldCapacity * 6], 0, (newCapacity - oldCapacity) * kIndexBytesPerQuad);
    }
    setupIndices();
    mapBuffers();
    m_bDirty = true;
    return true;
}

bool CCTextureAtlas::increaseTotalQuadsWith(unsigned int amount) {
    if (amount > m_uCapacity - m_uTotalQuads) {
        return false;
    }
    // Only the count grows. The newly counted slots keep their contents, so filling them is up to
    // the caller.
    m_uTotalQuads += amount;
    return true;
}

bool CCTextureAtlas::moveQuadsFromIndex(unsigned int oldIndex, unsigned int amount, unsigned int newIndex) {
    // The limit is the capacity, not the total. The second test guarantees that amount is no
    // larger than the capacity, so the subtraction in the third cannot wrap.
    if (oldIndex > m_uCapacity || amount > m_uCapacity - oldIndex || newIndex > m_uCapacity - amount) {
        return false;
    }
    if (oldIndex == newIndex || amount == 0) {
        return true;
    }
    // Allocated before the array is touched, so a failure leaves the quads in their old order.
    ccV3F_C4B_T2F_Quad* block = static_cast<ccV3F_C4B_T2F_Quad*>(malloc(amount * kQuadBytes));
    if (block == NULL) {
        return false;
    }
    memcpy(block, &m_pQuads[oldIndex], amount * kQuadBytes);
    // The block trades places with the quads it passes. Moving 2 quads from index 1 to 4 saves 1
    // and 2, shifts 3 to 5 down to 1 to 3, and writes the block to 4 and 5.
    if (newIndex < oldIndex) {
        memmove(&m_pQuads[newIndex + amount], &m_pQuads[newIndex], (oldIndex - newIndex) * kQuadBytes);
    } else {
        memmove(&m_pQuads[oldIndex], &m_pQuads[oldIndex + amount], (newIndex - oldIndex) * kQuadBytes);
    }
    memcpy(&m_pQuads[newIndex], block, amount * kQuadBytes);
    free(block);
    m_bDirty = true;
    return true;
}

bool CCTextureAtlas::moveQuadsFromIndex(unsigned int index, unsigned int newIndex) {
    if (index > m_uTotalQuads || newIndex > m_uCapacity - (m_uTotalQuads - index)) {
        return false;
    }
    // Shifts the whole tail and leaves the total alone. With 5 quads, moving index 2 to 4 puts
    // three quads in slots 4 to 6 and so needs a capacity of 7. memmove is required because the
    // ranges can overlap.
    memmove(&m_pQuads[newIndex], &m_pQuads[index], (m_uTotalQuads - index) * kQuadBytes);
    return true;
}

bool CCTextureAtlas::fillWithEmptyQuadsFromIndex(unsigned int index, unsigned int amount) {
    if (index > m_uCapacity || amount > m_uCapacity - index) {
        return false;
    }
    memset(&m_pQuads[index], 0, amount * kQuadBytes);
    return true;
}

// drawing ---------------------------------------------------------------------------------------

void CCTextureAtlas::drawQuads() { drawNumberOfQuads(m_uTotalQuads, 0); }

void CCTextureAtlas::drawNumberOfQuads(unsigned int n) { drawNumberOfQuads(n, 0); }

void CCTextureAtlas::drawNumberOfQuads(unsigned int n, unsigned int start) {
    // An empty or out-of-range request draws nothing; it is not cut down to the part that fits.
    if (n == 0 || start > m_uCapacity || n > m_uCapacity - start) {
        return;
    }
    ccGLBindTexture2D(m_pTexture != NULL ? m_pTexture->getName() : 0);

    // Upload what the draw reads (and every quad in use) when the quads changed or the buffer
    // holds fewer than this draw needs.
    unsigned int end = start + n;
    if (m_bDirty || end > m_uUploadedQuads) {
        // With 3 quads in use, drawing 2 from index 6 uploads 8. Clearing the dirty flag is
        // correct only because the quads in use are included even when the draw itself reads
        // fewer.
        unsigned int upload = std::max(end, m_uTotalQuads);
        glBindBuffer(GL_ARRAY_BUFFER, m_pBuffersVBO[0]);
        // orphan the whole buffer so the driver need not wait for the previous frame's draw
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_uCapacity * kQuadBytes), NULL, GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(upload * kQuadBytes), m_pQuads);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Slots beyond this count are undefined in the new storage, so a later draw that reaches
        // past it triggers another upload.
        m_uUploadedQuads = upload;
        m_bDirty = false;
    }

    ccGLBindVAO(m_uVAOname);
    // The last argument is a byte offset into the index buffer recorded in the vertex array: start
    // 2 begins at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT,
                   reinterpret_cast<GLvoid*>(start * kIndexBytesPerQuad));
    ccGLBindVAO(0);

    CC_INCREMENT_GL_DRAWS(1);
}

NS_CC_END
