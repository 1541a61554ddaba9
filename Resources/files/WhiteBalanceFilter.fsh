// White balance: temperature (1000 .. 8000 K, 5000 unchanged) corrects for the colour of the light:
// above 5000 the image turns warmer, below it cooler; tint (-1 .. 1) moves it from green toward
// magenta. The luminance is kept.
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;
uniform float temperature;
uniform float tint;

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
    float warm = temperature >= 5000.0 ? (temperature - 5000.0) / 3000.0 : (temperature - 5000.0) / 4000.0;
    vec3 balanced = rgb * vec3(1.0 + 0.25 * warm + 0.1 * tint, 1.0 - 0.2 * tint, 1.0 - 0.25 * warm + 0.1 * tint);
    float y2 = dot(balanced, kLuminance);
    rgb = y2 > 0.0001 ? balanced * (y / y2) : balanced;
    rgb = clamp(rgb, 0.0, 1.0);
    gl_FragColor = vec4(rgb * c.a, c.a) * opacity;
}
