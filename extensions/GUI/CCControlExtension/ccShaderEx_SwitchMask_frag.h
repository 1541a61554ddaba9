#ifndef PEL2D_EXTENSIONS_CCSHADEREX_SWITCHMASK_FRAG_H
#define PEL2D_EXTENSIONS_CCSHADEREX_SWITCHMASK_FRAG_H

// The on/off switch's fragment shader: the strip's colour with the mask's alpha, both sampled
// at the same texture coordinate, times the vertex colour.

#include "ExtensionMacros.h"

NS_CC_EXT_BEGIN

static const char* const ccExSwitchMask_frag =
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "uniform sampler2D u_mask;\n"
    "void main()\n"
    "{\n"
    "    vec4 texColor = texture2D(u_texture, v_texCoord);\n"
    "    vec4 maskColor = texture2D(u_mask, v_texCoord);\n"
    "    vec4 finalColor = vec4(texColor.r, texColor.g, texColor.b, maskColor.a * texColor.a);\n"
    "    gl_FragColor = v_fragmentColor * finalColor;\n"
    "}\n";

NS_CC_EXT_END

#endif  // PEL2D_EXTENSIONS_CCSHADEREX_SWITCHMASK_FRAG_H
