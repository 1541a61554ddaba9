// Haze: removes a white veil. distance (0 .. 1) is the veil's strength and slope (-1 .. 1) how it
// changes from the bottom of the image to the top.
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;
uniform float distance;
uniform float slope;

// The texture holds premultiplied colour: work on straight colour, premultiply again at the end.
vec3 straight(vec4 c)
{
    return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}

void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    vec3 rgb = straight(c);
    float veil = clamp(distance + slope * v_texCoord.y, 0.0, 0.99);
    rgb = (rgb - vec3(veil)) / (1.0 - veil);
    rgb = clamp(rgb, 0.0, 1.0);
    gl_FragColor = vec4(rgb * c.a, c.a) * opacity;
}
