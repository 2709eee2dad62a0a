// Internal: GLSL ES 3.00 sources of the scene, overlay and post-processing programs.
#pragma once

namespace engine::shaders {

// Scene vertex shader: meshes (instanced model matrix in attributes 5..8) and streamed
// world-space geometry (the same attributes held at identity). uBend (amplitude, waves
// along the body, phase, pivot) sways a mesh whose head is at local +y: every vertex
// behind the pivot moves along local x by a travelling wave that grows towards the tail;
// each instance gets its own phase from where it stands. Amplitude 0 leaves meshes as
// they are.
// uSway (strength, clock) bends grass-like meshes in the wind, more the higher above the
// mesh origin.
inline constexpr const char* kSceneVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec2 aUV;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aM0;
layout(location = 6) in vec4 aM1;
layout(location = 7) in vec4 aM2;
layout(location = 8) in vec4 aM3;
uniform mat4 uViewProj;
uniform vec4 uST;
uniform vec4 uBend;
uniform vec2 uSway;  // wind: x = sideways drift per unit of height squared, y = clock (s)
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec2 vRawUV;
out vec4 vColor;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  vec3 pos = aPos;
  if (uBend.x != 0.0) {
    float behind = max(uBend.w - aPos.y, 0.0);
    float own = dot(aM3.xy, vec2(1.7, 2.9));
    pos.x += uBend.x * behind * behind * sin(aPos.y * uBend.y * 6.2831853 + uBend.z + own);
  }
  vec4 w = m * vec4(pos, 1.0);
  if (uSway.x > 0.0) {
    // Each instance sways on its own phase (from where it stands); the root stays put. The
    // rates are whole turns a minute, so the clock's one-minute wrap goes unseen.
    float h = max(aPos.y, 0.0);
    float phase = dot(m[3].xz, vec2(0.71, 0.53));
    float t = uSway.y * 0.10471976;  // radians per second of one turn a minute
    vec2 gust = vec2(sin(t * 16.0 + phase) + 0.35 * sin(t * 30.0 + phase * 2.3), 0.6 * cos(t * 12.0 + phase * 1.4));
    w.xz += gust * uSway.x * h * h;
  }
  vWorld = w.xyz;
  vNormal = mat3(m) * aNormal;
  vRawUV = aUV;
  vUV = aUV * uST.xy + uST.zw;
  vColor = aColor;
  gl_Position = uViewProj * w;
}
)";

// Fragment shaders: one per ShaderKind; SHADER_* selects the body.
inline constexpr const char* kSceneFragmentHead = R"(#version 300 es
precision mediump float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec2 vRawUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec4 uBaseColor;
uniform vec4 uEmission;
uniform float uSmoothness;
uniform float uGlow;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform vec4 uWavePos;
uniform float uWaveTime;
uniform float uWaveLimit;
uniform float uWaveSpeed;
uniform vec2 uWaveScale;
uniform float uCaustic;
uniform float uTime;
out vec4 fragColor;
)";

// Holds only main(), so it must follow kSceneFragmentHead, with the SHADER_* define placed after
// that head's #version line, which GLSL ES requires first. With no define matched, the result is
// texture times tints. Lit highlights tighten with smoothness: 0.5 gives exponent 68, and 0 skips
// them. Water rings are centred where x is 0, so at speed 1 they reach radius 1.2 after half a
// second, and they fade out between 1.1 and 2.05 seconds. Caustic light peaks where the waves
// cancel: v of 0 gives 1, while 0.3 gives about 0.35. Particles keep full alpha out to 0.4 of
// their radius.
inline constexpr const char* kSceneFragmentBody = R"(
void main() {
  vec4 tex = texture(uTex, vUV);
  vec4 base = uBaseColor * tex * vColor;
#if defined(SHADER_LIT)
  vec3 n = normalize(vNormal);
  vec3 l = normalize(-uLightDir);
  float diff = max(dot(n, l), 0.0);
  vec3 v = normalize(uCamPos - vWorld);
  vec3 h = normalize(l + v);
  float specular = uSmoothness > 0.0 ? pow(max(dot(n, h), 0.0), mix(8.0, 128.0, uSmoothness)) * uSmoothness : 0.0;
  vec3 rgb = base.rgb * (uAmbient + uLightColor * diff) + uLightColor * specular * 0.5 + uEmission.rgb;
  fragColor = vec4(rgb, base.a);
#elif defined(SHADER_NEON)
  vec3 glow = uEmission.rgb * max(uGlow, 1.0);
  fragColor = vec4(base.rgb + glow, base.a);
#elif defined(SHADER_WATER)
  // Surface units: uv times the surface's size (uWaveScale), so rings stay round.
  vec4 col = base;
  vec2 surf = vRawUV * uWaveScale;
  float lift = 0.0;
  if (uWaveLimit > 0.0 && uWaveSpeed > 0.0) {
    // A train of crests leaving the touched point, fading as it spreads.
    float r = length((vRawUV - uWavePos.xy) * uWaveScale);
    float x = r - uWaveTime * uWaveSpeed * 2.4;
    float packet = exp(-x * x * 5.0) * (1.0 - smoothstep(1.1, 2.05, uWaveTime)) * (uWaveLimit / 0.75);
    float h = sin(x * 15.0) * packet / (1.0 + r * 0.6);
    lift = h;
    col.rgb += vec3(0.85, 0.95, 1.0) * max(h, 0.0) * 0.55 - vec3(0.10, 0.12, 0.14) * max(-h, 0.0);
    col.a = clamp(col.a + abs(h) * 0.35, 0.0, 1.0);
  }
  if (uCaustic > 0.0) {
    // A net of light from three warped waves whose sum crosses zero; every speed is a
    // whole number of turns per minute, so the minute-long clock (uTime) wraps unseen.
    const float w = 6.2831853 / 60.0;
    vec2 q = surf * 1.6 + lift * 0.3;
    float v = sin(q.x + 1.4 * sin(q.y * 0.8 + uTime * w * 4.0) + uTime * w * 3.0);
    v += sin(q.y * 1.1 + 1.3 * sin(q.x * 0.9 - uTime * w * 5.0) - uTime * w * 2.0);
    v += sin((q.x + q.y) * 0.7 + 1.2 * sin(q.x * 0.6 - q.y * 0.5 + uTime * w * 3.0) + uTime * w * 4.0);
    float c = pow(1.0 - abs(v) / 3.0, 10.0);
    col.rgb += vec3(0.75, 0.95, 1.0) * c * uCaustic;
    col.a = clamp(col.a + c * uCaustic * 0.5, 0.0, 1.0);
  }
  fragColor = col;
#elif defined(SHADER_LINE)
  // v runs 0 -> 1 across the line: both edges fade out over about a pixel.
  float d = abs(vRawUV.y * 2.0 - 1.0);
  float edge = clamp((1.0 - d) / max(fwidth(d), 1e-4), 0.0, 1.0);
  fragColor = vec4(base.rgb, base.a * edge);
#elif defined(SHADER_PARTICLE)
  float d = length(vRawUV - vec2(0.5)) * 2.0;
  float soft = clamp(1.0 - d, 0.0, 1.0);
  fragColor = vec4(base.rgb, base.a * smoothstep(0.0, 0.6, soft));
#else
  fragColor = base;
#endif
}
)";

// Maps positions straight to clip space, with the origin at the bottom left and y up. For a
// uScreen of (800, 600), the point (0, 0) goes to (-1, -1), (400, 300) to the centre and (800,
// 600) to (1, 1). Positions must be in the same unit as uScreen, and neither of its sides may be
// zero. Attribute locations differ from the scene shader's, where UV is 3 and colour is 4, so a
// vertex layout set up for one does not fit the other.
inline constexpr const char* kOverlayVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Every overlay pixel samples a texture, as there is no untextured branch: a plain coloured shape
// needs a white texel bound so that its vertex colour comes through unchanged. Alpha is the
// product of both, so 0.5 in the texture and 0.5 in the colour give 0.25. The colour is not
// multiplied by that alpha here, so the blend state has to match how the texture and vertex
// colours were prepared. The input names must stay equal to kOverlayVertex's outputs, or the
// program will not link.
inline constexpr const char* kOverlayFragment = R"(#version 300 es
precision mediump float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUV) * vColor; }
)";

// Full-screen triangle for post-processing passes.
inline constexpr const char* kFullscreenVertex = R"(#version 300 es
out vec2 vUV;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Picks out what should glow. Four diagonal samples are averaged before the threshold, so a lone
// bright spot is thinned out: one sample at 2.0 among three black ones counts as 0.5. Brightness
// is the largest channel, which lets a pure blue count as much as white. All channels are then
// scaled alike to keep the hue: with threshold 0.8, (1.0, 0.5, 0.2) is scaled by 0.2 to (0.2, 0.1,
// 0.04). Anything at or below the threshold turns black, and the 1e-4 floor prevents division by
// zero on black input.
inline constexpr const char* kBrightFragment = R"(#version 300 es
precision mediump float;
in vec2 vUV;
uniform sampler2D uTex;
uniform vec2 uTexel;
uniform float uThreshold;
out vec4 fragColor;
void main() {
  vec3 c = texture(uTex, vUV + uTexel * vec2(-1.0, -1.0)).rgb + texture(uTex, vUV + uTexel * vec2(1.0, -1.0)).rgb +
           texture(uTex, vUV + uTexel * vec2(-1.0, 1.0)).rgb + texture(uTex, vUV + uTexel * vec2(1.0, 1.0)).rgb;
  c *= 0.25;
  float b = max(c.r, max(c.g, c.b));
  float k = max(b - uThreshold, 0.0) / max(b, 1e-4);
  fragColor = vec4(c * k, 1.0);
}
)";

inline constexpr const char* kBlurFragment = R"(#version 300 es
precision mediump float;
in vec2 vUV;
uniform sampler2D uTex;
uniform vec2 uStep;
out vec4 fragColor;
void main() {
  vec3 c = texture(uTex, vUV).rgb * 0.227;
  c += (texture(uTex, vUV + uStep * 1.38).rgb + texture(uTex, vUV - uStep * 1.38).rgb) * 0.316;
  c += (texture(uTex, vUV + uStep * 3.23).rgb + texture(uTex, vUV - uStep * 3.23).rgb) * 0.070;
  fragColor = vec4(c, 1.0);
}
)";

// Composite: scene + bloom, graded by one affine colour transform (uGrade, uGradeOffset;
// identity when grading is off), then the vignette (uVignetteEdges: the smoothstep's two
// radii).
inline constexpr const char* kCompositeFragment = R"(#version 300 es
precision mediump float;
in vec2 vUV;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uBloomOn;
uniform vec3 uBloomTint;
uniform mat3 uGrade;
uniform vec3 uGradeOffset;
uniform float uVignette;
uniform vec2 uVignetteEdges;
uniform vec2 uVignetteCenter;
uniform vec3 uVignetteColor;
uniform float uAspect;
out vec4 fragColor;
void main() {
  vec3 c = texture(uScene, vUV).rgb;
  if (uBloomOn > 0.5) c += texture(uBloom, vUV).rgb * uBloomTint;
  c = uGrade * c + uGradeOffset;
  if (uVignette > 0.0) {
    vec2 d = (vUV - uVignetteCenter) * vec2(uAspect, 1.0);
    float v = smoothstep(uVignetteEdges.x, uVignetteEdges.y, length(d) * 1.4142) * uVignette;
    c = mix(c, uVignetteColor, clamp(v, 0.0, 1.0));
  }
  fragColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

}  // namespace engine::shaders
