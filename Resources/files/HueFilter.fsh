// Hue: the colour turned around the grey axis by hueAdjust radians (0 .. 2 pi); grey stays grey.
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;
uniform float hueAdjust;

// The texture holds premultiplied colour: work on straight colour, premultiply again at the end.
vec3 straight(vec4 c)
{
    return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}

void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    vec3 rgb = straight(c);
    vec3 k = vec3(0.57735027);
    float cs = cos(hueAdjust);
    float sn = sin(hueAdjust);
    rgb = rgb * cs + cross(k, rgb) * sn + k * dot(k, rgb) * (1.0 - cs);
    rgb = clamp(rgb, 0.0, 1.0);
    gl_FragColor = vec4(rgb * c.a, c.a) * opacity;
}
