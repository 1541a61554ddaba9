// Highlights and shadows: shadows (-1 .. 1, 0 unchanged) lifts or deepens the dark tones,
// highlights (0 .. 2, 1 unchanged) brightens or tames the bright ones. The luminance is moved and
// the colour scaled with it, so hues stay.
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;
uniform float shadows;
uniform float highlights;

// The texture holds premultiplied colour: work on straight colour, premultiply again at the end.
vec3 straight(vec4 c)
{
    return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}
const vec3 kLuminance = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    vec3 rgb = straight(c);
    float y = dot(rgb, kLuminance);
    float darkWeight = 1.0 - smoothstep(0.0, 0.6, y);
    float brightWeight = smoothstep(0.4, 1.0, y);
    float target = clamp(y + 0.5 * shadows * darkWeight + 0.5 * (highlights - 1.0) * brightWeight, 0.0, 1.0);
    rgb = y > 0.0001 ? rgb * (target / y) : vec3(target);
    rgb = clamp(rgb, 0.0, 1.0);
    gl_FragColor = vec4(rgb * c.a, c.a) * opacity;
}
