// Pixellate: the texture shown in square blocks, 1/128 of the texture's width and height each,
// every block coloured by the sample at its centre.
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;

const float kBlocks = 128.0;

void main()
{
    vec2 block = (floor(v_texCoord * kBlocks) + vec2(0.5)) / kBlocks;
    gl_FragColor = texture2D(CC_Texture0, block) * opacity;
}
