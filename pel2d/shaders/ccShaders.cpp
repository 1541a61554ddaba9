// The sources of the built-in programs. The program's prelude declares CC_PMatrix,
// CC_MVMatrix, CC_MVPMatrix and the time and random uniforms; samplers are declared here.
#include "ccShaders.h"

// GLSL text for the built-in programs, held as pairs of vertex and fragment stages that meet
// through their varyings, so a varying's name and type must agree in both stages of a pair. Each
// vertex stage transforms a_position by CC_MVPMatrix and hands on what its fragment stage needs.
// Programs 4 and 5 copy the vertex pointer of an earlier program, so their definitions must stay
// below the ones they copy. Program 1 has only a fragment stage here, whose varyings match the
// vertex stage of 0; it tests the texel's own alpha before the vertex colour is applied, and a
// texel exactly equal to CC_alpha_value is discarded.
NS_CC_BEGIN

// 0: colour x texture
const GLchar* ccPositionTextureColor_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// All four channels are multiplied, so a vertex alpha of 0.5 over a texel alpha of 0.5 gives 0.25.
const GLchar* ccPositionTextureColor_frag =
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);\n"
    "}\n";

// 1: the same with an alpha test against CC_alpha_value
const GLchar* ccPositionTextureColorAlphaTest_frag =
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform float CC_alpha_value;\n"
    "void main()\n"
    "{\n"
    "    vec4 texColor = texture2D(CC_Texture0, v_texCoord);\n"
    "    if (texColor.a <= CC_alpha_value)\n"
    "        discard;\n"
    "    gl_FragColor = texColor * v_fragmentColor;\n"
    "}\n";

// 2: vertex colour
const GLchar* ccPositionColor_vert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "varying vec4 v_fragmentColor;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_fragmentColor = a_color;\n"
    "}\n";

// The colour arrives interpolated between the vertices, so differing vertex colours give a
// gradient.
const GLchar* ccPositionColor_frag =
    "varying vec4 v_fragmentColor;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = v_fragmentColor;\n"
    "}\n";

// 3: texture only
const GLchar* ccPositionTexture_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec2 v_texCoord;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    v_texCoord = a_texCoord;\n"
    "}\n";

// No colour attribute is read, so the texel reaches the output unchanged.
const GLchar* ccPositionTexture_frag =
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = texture2D(CC_Texture0, v_texCoord);\n"
    "}\n";

// 4: texture x uniform colour (the vertex stage of 3)
const GLchar* ccPositionTexture_uColor_vert = ccPositionTexture_vert;

// u_color is one value for the whole draw call and scales the alpha as well as the colour.
const GLchar* ccPositionTexture_uColor_frag =
    "uniform vec4 u_color;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;\n"
    "}\n";

// 5: vertex colour with the texture's alpha as coverage (the vertex stage of 0)
const GLchar* ccPositionTextureA8Color_vert = ccPositionTextureColor_vert;

// Only the texture's alpha is sampled; its colour channels are ignored. The vertex rgb is not
// scaled by the coverage: vertex alpha 0.5 and texel alpha 0.5 give alpha 0.25 with the rgb as it
// was.
const GLchar* ccPositionTextureA8Color_frag =
    "varying vec4 v_fragmentColor;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D CC_Texture0;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);\n"
    "}\n";

// 6: uniform colour and point size
const GLchar* ccPosition_uColor_vert =
    "attribute vec4 a_position;\n"
    "uniform vec4 u_color;\n"
    "uniform float u_pointSize;\n"
    "varying vec4 v_fragmentColor;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "    gl_PointSize = u_pointSize;\n"
    "    v_fragmentColor = u_color;\n"
    "}\n";

// The uniform colour comes through a varying; as every vertex writes the same value, it is
// constant across the primitive.
const GLchar* ccPosition_uColor_frag =
    "varying vec4 v_fragmentColor;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = v_fragmentColor;\n"
    "}\n";

// 7: premultiplied vertex colour inside the unit circle of the texture coordinates
const GLchar* ccPositionColorLengthTexture_vert =
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec4 a_color;\n"
    "varying vec4 v_color;\n"
    "varying vec2 v_texcoord;\n"
    "void main()\n"
    "{\n"
    "    v_color = vec4(a_color.rgb * a_color.a, a_color.a);\n"
    "    v_texcoord = a_texCoord;\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    "}\n";

// step gives 1 while the length is at most 1 and 0 beyond it, which cuts a hard-edged disc. At
// (0.5, 0.5) the length is about 0.71 and the colour is kept; at (1, 1) it is about 1.41 and all
// four channels become 0.
const GLchar* ccPositionColorLengthTexture_frag =
    "varying vec4 v_color;\n"
    "varying vec2 v_texcoord;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));\n"
    "}\n";

NS_CC_END
