#ifndef PEL2D_CCSHADERS_H
#define PEL2D_CCSHADERS_H

// The sources of the built-in programs (desktop GLSL 1.10, no precision qualifiers). Each is
// compiled after the program's prelude of built-in uniform declarations.

#include <GL/gl.h>

#include "CCPlatformMacros.h"

NS_CC_BEGIN

extern CC_DLL const GLchar* ccPosition_uColor_frag;
extern CC_DLL const GLchar* ccPosition_uColor_vert;

extern CC_DLL const GLchar* ccPositionColor_frag;
extern CC_DLL const GLchar* ccPositionColor_vert;

extern CC_DLL const GLchar* ccPositionTexture_frag;
extern CC_DLL const GLchar* ccPositionTexture_vert;

extern CC_DLL const GLchar* ccPositionTextureA8Color_frag;
extern CC_DLL const GLchar* ccPositionTextureA8Color_vert;

extern CC_DLL const GLchar* ccPositionTextureColor_frag;
extern CC_DLL const GLchar* ccPositionTextureColor_vert;

extern CC_DLL const GLchar* ccPositionTextureColorAlphaTest_frag;

extern CC_DLL const GLchar* ccPositionTexture_uColor_frag;
extern CC_DLL const GLchar* ccPositionTexture_uColor_vert;

extern CC_DLL const GLchar* ccPositionColorLengthTexture_frag;
extern CC_DLL const GLchar* ccPositionColorLengthTexture_vert;

NS_CC_END

#endif  // PEL2D_CCSHADERS_H
