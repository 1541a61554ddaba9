/* GL-style matrix stacks (model-view, projection, texture) for programmable GL, which keeps no
 * matrices of its own. Main (GL) thread only. */
#ifndef PEL2D_KMATH_GL_MATRIX_H
#define PEL2D_KMATH_GL_MATRIX_H

#include "../mat4.h"

#ifdef __cplusplus
extern "C" {
#endif

#define KM_GL_MODELVIEW 0x1700
#define KM_GL_PROJECTION 0x1701
#define KM_GL_TEXTURE 0x1702

typedef unsigned int kmGLEnum;

/* Any other mode leaves the current stack as it was. */
void kmGLMatrixMode(kmGLEnum mode);
void kmGLPushMatrix(void);
/* Never removes a stack's bottom matrix; does nothing before the stacks exist. */
void kmGLPopMatrix(void);
void kmGLLoadIdentity(void);
void kmGLLoadMatrix(const kmMat4* pIn);
/* top = top x pIn: pIn applies to vertices first. */
void kmGLMultMatrix(const kmMat4* pIn);
void kmGLTranslatef(float x, float y, float z);
/* angle in degrees */
void kmGLRotatef(float angle, float x, float y, float z);
void kmGLScalef(float x, float y, float z);
/* Any other mode leaves pOut untouched. */
void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut);
void kmGLFreeAll(void);

#ifdef __cplusplus
}
#endif

#endif
