// Opacity: the colour as it is, weighted by opacity1 and by the draw's opacity. The texture
// holds premultiplied colour, so scaling all four channels fades it.
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;
uniform float opacity1;

void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * (opacity1 * opacity);
}
