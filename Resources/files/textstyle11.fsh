// Crisp text: the glyph's coverage is sharpened, so that the anti-aliased edge is narrower and
// the strokes read heavier; painted in u_color as premultiplied colour.
uniform sampler2D CC_Texture0;
uniform vec4 u_color;

varying vec2 v_texCoord;

void main()
{
    float coverage = smoothstep(0.2, 0.6, texture2D(CC_Texture0, v_texCoord).a) * u_color.a;
    gl_FragColor = vec4(u_color.rgb * coverage, coverage);
}
