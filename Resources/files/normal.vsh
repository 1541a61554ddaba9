// Textured quad: position through the model-view-projection matrix, texture coordinate passed on
// as v_texCoord. Shared by every image-filter program.
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying vec2 v_texCoord;

void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
