// Levels, per channel: the input range min .. maxInput is stretched to 0 .. 1, bent so that mid
// lands on one half, and mapped onto minOutput .. maxOutput.
uniform sampler2D CC_Texture0;
varying vec2 v_texCoord;
uniform float opacity;
uniform vec3 min;
uniform vec3 mid;
uniform vec3 maxInput;
uniform vec3 minOutput;
uniform vec3 maxOutput;

// The texture holds premultiplied colour: work on straight colour, premultiply again at the end.
vec3 straight(vec4 c)
{
    return c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
}

void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    vec3 rgb = straight(c);
    vec3 range = max(maxInput - min, vec3(0.0001));
    vec3 x = clamp((rgb - min) / range, 0.0, 1.0);
    vec3 m = clamp((mid - min) / range, 0.0001, 0.9999);
    vec3 bend = log(vec3(0.5)) / log(m);
    rgb = mix(minOutput, maxOutput, pow(x, bend));
    rgb = clamp(rgb, 0.0, 1.0);
    gl_FragColor = vec4(rgb * c.a, c.a) * opacity;
}
