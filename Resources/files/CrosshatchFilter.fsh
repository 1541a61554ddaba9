// Cross-hatching: the image redrawn as dark pen lines on white paper. The darker a pixel, the
// more families of lines cross it: diagonals below luminance 0.8, the other diagonals below 0.6,
// horizontals below 0.4, verticals below 0.2. crossHatchSpacing is the distance between lines
// and lineWidth their width, both as fractions of the texture's size. Alpha is kept.
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;
uniform float crossHatchSpacing;
uniform float lineWidth;

// The texture holds premultiplied colour: work on straight colour, premultiply again at the end.
vec3 straight(vec4 c)
{
    return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}
const vec3 kLuminance = vec3(0.2125, 0.7154, 0.0721);

bool onLine(float position)
{
    return mod(position, crossHatchSpacing) < lineWidth;
}

void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    float y = dot(straight(c), kLuminance);
    float ink = 0.0;
    vec2 p = v_texCoord;
    if (y < 0.8 && onLine(p.x + p.y)) ink = 1.0;
    if (y < 0.6 && onLine(p.x - p.y + 1.0)) ink = 1.0;
    if (y < 0.4 && onLine(p.y)) ink = 1.0;
    if (y < 0.2 && onLine(p.x)) ink = 1.0;
    vec3 paper = vec3(1.0 - ink);
    gl_FragColor = vec4(paper * c.a, c.a) * opacity;
}
