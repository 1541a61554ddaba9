// Plain text: the glyph texture holds coverage in its alpha channel; the glyph is painted in
// u_color weighted by that coverage, as premultiplied colour.
uniform sampler2D CC_Texture0;
uniform vec4 u_color;

varying vec2 v_texCoord;

void main()
{
    float coverage = texture2D(CC_Texture0, v_texCoord).a * u_color.a;
    gl_FragColor = vec4(u_color.rgb * coverage, coverage);
}
