// Half-tone: the image printed as black dots on white in a grid of cells. A cell is
// fractionalWidthOfPixel / 50 of the texture's width wide and aspectRatio times as high; each
// dot's area follows the darkness of the cell's centre, scaled by dotScaling. Alpha comes from
// the cell's centre.
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;
uniform float fractionalWidthOfPixel;
uniform float aspectRatio;
uniform float dotScaling;

// The texture holds premultiplied colour: work on straight colour, premultiply again at the end.
vec3 straight(vec4 c)
{
    return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}
const vec3 kLuminance = vec3(0.2125, 0.7154, 0.0721);

void main()
{
    vec2 cell = vec2(max(fractionalWidthOfPixel, 0.001) / 50.0,
                     max(fractionalWidthOfPixel * aspectRatio, 0.001) / 50.0);
    vec2 centre = (floor(v_texCoord / cell) + vec2(0.5)) * cell;
    vec4 c = texture2D(CC_Texture0, centre);
    float darkness = 1.0 - dot(straight(c), kLuminance);
    // Normalised distance to the cell's centre: 0 at the centre, 1 at the middle of a side.
    vec2 d = (v_texCoord - centre) / (0.5 * cell);
    float dotRadius = sqrt(darkness * 4.0 / 3.14159265) * dotScaling;
    float ink = length(d) < dotRadius ? 1.0 : 0.0;
    vec3 paper = vec3(1.0 - ink);
    gl_FragColor = vec4(paper * c.a, c.a) * opacity;
}
