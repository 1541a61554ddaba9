// Grayscale: the colour replaced by its luminance (Rec. 709 weights).
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;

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
    rgb = vec3(dot(rgb, kLuminance));
    rgb = clamp(rgb, 0.0, 1.0);
    gl_FragColor = vec4(rgb * c.a, c.a) * opacity;
}
