#ifndef PEL2D_CCTYPES_H
#define PEL2D_CCTYPES_H

// The engine's plain value types: colours, vertices, texture coordinates, the interleaved
// vertex records handed to GL as vertex arrays, quads, blend functions and texture
// parameters, with the named colours and the makers. The byte layout of the interleaved
// records is part of the GL interface (strides and offsets are passed to GL).

#include <GL/gl.h>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

/// An opaque colour, 0-255 per channel.
typedef struct _ccColor3B {
    GLubyte r;
    GLubyte g;
    GLubyte b;
} ccColor3B;

static inline ccColor3B ccc3(const GLubyte r, const GLubyte g, const GLubyte b) {
    ccColor3B c = {r, g, b};
    return c;
}

static const ccColor3B ccWHITE = {255, 255, 255};
static const ccColor3B ccBLACK = {0, 0, 0};
static const ccColor3B ccGRAY = {166, 166, 166};
static const ccColor3B ccBLUE = {0, 0, 255};

/// A colour with alpha, 0-255 per channel, in r, g, b, a byte order.
typedef struct _ccColor4B {
    GLubyte r;
    GLubyte g;
    GLubyte b;
    GLubyte a;
} ccColor4B;

static inline ccColor4B ccc4(const GLubyte r, const GLubyte g, const GLubyte b, const GLubyte o) {
    ccColor4B c = {r, g, b, o};
    return c;
}

/// A colour with alpha, 0.0-1.0 per channel.
typedef struct _ccColor4F {
    GLfloat r;
    GLfloat g;
    GLfloat b;
    GLfloat a;
} ccColor4F;

static inline ccColor4F ccc4f(const GLfloat r, const GLfloat g, const GLfloat b, const GLfloat a) {
    ccColor4F c = {r, g, b, a};
    return c;
}

typedef struct _ccVertex2F {
    GLfloat x;
    GLfloat y;
} ccVertex2F;

typedef struct _ccVertex3F {
    GLfloat x;
    GLfloat y;
    GLfloat z;
} ccVertex3F;

static inline ccVertex3F vertex3(const float x, const float y, const float z) {
    ccVertex3F c = {x, y, z};
    return c;
}

/// The four corners of a tile of a tiled grid: bottom left, bottom right, top left, top right.
typedef struct _ccQuad3 {
    ccVertex3F bl;
    ccVertex3F br;
    ccVertex3F tl;
    ccVertex3F tr;
} ccQuad3;

/// A texture coordinate, 0.0-1.0 across the texture's pixel size.
typedef struct _ccTex2F {
    GLfloat u;
    GLfloat v;
} ccTex2F;

static inline ccTex2F tex2(const float u, const float v) {
    ccTex2F t = {u, v};
    return t;
}

/// One interleaved 2-D vertex: 20 bytes, position at 0, colour at 8, texture coordinates at 12.
typedef struct _ccV2F_C4B_T2F {
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
} ccV2F_C4B_T2F;

/// One interleaved 3-D vertex: 24 bytes, position at 0, colour at 12, texture coordinates at 16.
typedef struct _ccV3F_C4B_T2F {
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
} ccV3F_C4B_T2F;

/// One textured rectangle, 96 bytes. Drawn alone as a triangle strip tl, bl, tr, br.
typedef struct _ccV3F_C4B_T2F_Quad {
    ccV3F_C4B_T2F tl;
    ccV3F_C4B_T2F bl;
    ccV3F_C4B_T2F tr;
    ccV3F_C4B_T2F br;
} ccV3F_C4B_T2F_Quad;

/// Source and destination blend factors. (GL_ONE, GL_ZERO) means blending off.
typedef struct _ccBlendFunc {
    GLenum src;
    GLenum dst;
} ccBlendFunc;

/// Texture filtering and wrapping.
typedef struct _ccTexParams {
    GLuint minFilter;
    GLuint magFilter;
    GLuint wrapS;
    GLuint wrapT;
} ccTexParams;

/// Horizontal alignment of text lines inside their box.
typedef enum {
    kCCTextAlignmentLeft,
    kCCTextAlignmentCenter,
    kCCTextAlignmentRight,
} CCTextAlignment;

/// Placement of a text block inside its box.
typedef enum {
    kCCVerticalTextAlignmentTop,
    kCCVerticalTextAlignmentCenter,
    kCCVerticalTextAlignmentBottom,
} CCVerticalTextAlignment;

static_assert(sizeof(ccColor4B) == 4, "ccColor4B is four packed bytes");
static_assert(sizeof(ccV2F_C4B_T2F) == 20, "2-D vertex stride");
static_assert(sizeof(ccV3F_C4B_T2F) == 24, "3-D vertex stride");
static_assert(sizeof(ccV3F_C4B_T2F_Quad) == 96, "quad size");

NS_CC_END

#endif  // PEL2D_CCTYPES_H
