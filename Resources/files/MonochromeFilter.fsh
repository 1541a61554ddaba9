// Monochrome: the luminance painted in filterColor (its own luminance scaled to the pixel's),
// mixed with the original by intensity (0 .. 2, 1 fully tinted).
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;
uniform float intensity;
uniform vec3 filterColor;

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
    vec3 tint = filterColor * (y / max(dot(filterColor, kLuminance), 0.0001));
    rgb = mix(rgb, tint, intensity);
    rgb = clamp(rgb, 0.0, 1.0);
    gl_FragColor = vec4(rgb * c.a, c.a) * opacity;
}
