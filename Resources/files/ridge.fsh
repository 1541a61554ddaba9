// Ridge: shows a selection mask. The inside is the mask's colour at fAlpha of its strength and
// the ridge where the mask's alpha changes, found from the neighbours cordstepx and coordstepy
// away (one texel each by default), is drawn as a dark line.
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;
uniform float cordstepx;
uniform float coordstepy;
uniform float fAlpha;

void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    vec2 dx = vec2(cordstepx, 0.0);
    vec2 dy = vec2(0.0, coordstepy);
    float gx = texture2D(CC_Texture0, v_texCoord + dx).a - texture2D(CC_Texture0, v_texCoord - dx).a;
    float gy = texture2D(CC_Texture0, v_texCoord + dy).a - texture2D(CC_Texture0, v_texCoord - dy).a;
    float edge = clamp(abs(gx) + abs(gy), 0.0, 1.0);
    vec4 inside = c * fAlpha;
    gl_FragColor = mix(inside, vec4(0.0, 0.0, 0.0, 1.0), edge) * opacity;
}
