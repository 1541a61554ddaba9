// Bulge: the disc of the given radius (a fraction of the texture's width) around the centre is
// magnified, most at the centre and not at all at the rim. scale 0 leaves the image alone, 1
// doubles the size at the centre, 2 magnifies without bound. aspectRatio stretches the disc
// vertically (distances in y are multiplied by it).
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;
uniform float aspectRatio;
uniform float radius;
uniform float scale;

void main()
{
    vec2 centre = vec2(0.5, 0.5);
    vec2 offset = v_texCoord - centre;
    vec2 measured = vec2(offset.x, offset.y * aspectRatio);
    float dist = length(measured);
    vec2 coord = v_texCoord;
    if (dist < radius) {
        float t = 1.0 - dist / radius;
        float pull = 1.0 - 0.5 * scale * t * t;
        coord = centre + offset * pull;
    }
    gl_FragColor = texture2D(CC_Texture0, coord) * opacity;
}
