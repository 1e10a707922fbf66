// GLSL sources, valid both as GLSL 3.30 core and as GLSL ES 3.00.
#include "engine/render/shaders.h"

namespace engine::shaders {

// Computes the world position once and projects it through both the camera and the light, so the
// shadow lookup matches the drawn surface. Only the upper 3x3 of uNormalMatrix is used, which
// keeps translation out of the normals. Their length is left as it comes, because kMeshFragment
// normalizes after interpolation. vLightPos stays in clip space, and the fragment stage divides by
// w.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uNormalMatrix;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec2 uUvScale;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLightPos;
out vec3 vWorld;
out vec2 vUv;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(uNormalMatrix) * aNormal;
    vColor = aColor;
    vUv = aUv * uUvScale;
    vLightPos = uLightViewProj * world;
    gl_Position = uViewProj * world;
}
)";

// uLook: 0 standard lambert, 1 toon ramp, 2 grayscale (toon lighting), 3 unlit.
const char* const kMeshFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec4 vLightPos;
in vec3 vWorld;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform int uLook;
uniform float uGray;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uShadowStrength;
uniform int uShadowMode;
uniform int uReceiveShadows;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
layout(location = 0) out vec4 fragColor;

float ShadowFactor(float ndl) {
    if (uShadowMode != 1 || uReceiveShadows == 0) return 1.0;
    vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Faces turned from the light get no direct light anyway.
    if (ndl <= 0.0) return 0.0;
    float bias = mix(0.0030, 0.0008, clamp(ndl, 0.0, 1.0));
    // Four bilinear comparisons, each already a 2x2 filter: a soft 3x3-texel edge for four taps.
    vec2 o = uShadowTexel * 0.75;
    float sum = texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), p.z - bias));
    sum += texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), p.z - bias));
    sum += texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), p.z - bias));
    sum += texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), p.z - bias));
    return sum * 0.25;
}

void main() {
    // The main texture (plain white without one) multiplies the material and vertex colours.
    vec4 base = uColor * vColor * texture(uMainTex, vUv);
    vec3 n = normalize(vNormal);
    float ndl = dot(n, -uLightDir);
    vec3 rgb;
    if (uLook == 3) {
        rgb = base.rgb;
    } else {
        float light = max(ndl, 0.0);
        if (uLook != 0) light = 0.55 * smoothstep(0.0, 0.06, ndl) + 0.45 * smoothstep(0.45, 0.52, ndl);
        // Shadowed parts lose shadowStrength of the sun's light and keep the ambient light.
        light *= mix(1.0, ShadowFactor(ndl), uShadowStrength);
        // A faint sky-to-ground tint keeps faces turned from the sun from going flat.
        vec3 ambient = uAmbient * (0.85 + 0.15 * n.y);
        rgb = base.rgb * (ambient + uLightColor * light);
    }
    float lum = dot(rgb, vec3(0.299, 0.587, 0.114));
    rgb = mix(rgb, vec3(lum), uGray);
    fragColor = vec4(rgb, base.a);
}
)";

// The colour is a constant because the depth buffer gets its value from gl_Position, and depth is
// what uShadowMap compares against. It takes no inputs, so it does not depend on what the vertex
// stage passes on.
const char* const kDepthFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The push happens after uModel, so uWidth is in world units whatever the mesh's scale, and
// uCenter must be a world position too. A corner 2 units from the centre with a width of 0.05 ends
// 2.05 units away. One lying on the centre has no direction and moves straight up, which avoids a
// division by zero. Attribute locations match kMeshVertex, so the same vertex layout feeds both.
const char* const kOutlineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform vec3 uCenter;
uniform float uWidth;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    // Pushing corners away from the centre (not along the flat normals) keeps the hull closed.
    vec3 away = world.xyz - uCenter;
    float len = length(away);
    vec3 dir = len > 1e-5 ? away / len : vec3(0.0, 1.0, 0.0);
    gl_Position = uViewProj * vec4(world.xyz + dir * uWidth, 1.0);
}
)";

// Applies no light or texture, so the result is exactly uColor, including its alpha when blending
// is on.
const char* const kFlatFragment = R"(
uniform vec4 uColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// Needs no vertex buffer: ids 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3), one triangle that covers
// the whole screen. vHeight runs from 0 at the bottom to 2 at the far corner, which makes it 1 at
// the top edge of the screen. A z of 0 is mid-depth, not the far plane, so draw order and depth
// state must keep the sky behind the scene.
const char* const kSkyVertex = R"(
out float vHeight;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// The blend follows screen height, not view direction. Smoothstep flattens it near both edges: a
// quarter of the way up, the mix holds about 16% of uTop instead of 25%.
const char* const kSkyFragment = R"(
in float vHeight;
uniform vec4 uHorizon;
uniform vec4 uTop;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = mix(uHorizon, uTop, smoothstep(0.0, 1.0, vHeight)); }
)";

// Corners run from -1 to 1 and map to texture coordinates 0 to 1, with aCorner.y laid along local
// z. The unscaled quad is therefore 2 units wide, so uModel has to scale by half the wanted size.
const char* const kDecalVertex = R"(
layout(location = 0) in vec2 aCorner;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec2 vUv;
void main() {
    vUv = aCorner * 0.5 + 0.5;
    gl_Position = uViewProj * (uModel * vec4(aCorner.x, 0.0, aCorner.y, 1.0));
}
)";

// Only the red channel is read, as coverage: a texel of 0.8 under a uColor alpha of 0.5 gives 0.4.
// The colour is not premultiplied, so it needs ordinary source-alpha blending.
const char* const kDecalFragment = R"(
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec4 uColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(uColor.rgb, uColor.a * texture(uTexture, vUv).r); }
)";

// There is no model matrix: corners must arrive in world space, already turned as they should
// appear. Colour comes with each vertex, so particles of different colours and fades can share one
// draw call.
const char* const kParticleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// uShape: 0 soft round spot, 1 rectangle with soft sides (trails), 2 solid rectangle (confetti).
const char* const kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform int uShape;
layout(location = 0) out vec4 fragColor;
void main() {
    vec2 c = vUv * 2.0 - 1.0;
    float a = 1.0;
    if (uShape == 0) a = 1.0 - smoothstep(0.55, 1.0, length(c));
    else if (uShape == 1) a = 1.0 - smoothstep(0.4, 1.0, abs(c.x));
    if (a <= 0.003) discard;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Maps pixels to clip space and flips y, since window pixels count down from the top. On an 800 x
// 600 screen, (0,0) becomes (-1,1) and (400,150) becomes (0,0.5). uScreen must be in the same
// units as aPosition and nonzero on both axes.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The texture's red channel scales alpha and its other channels are ignored, so all colour comes
// from the vertices. A solid quad has to point its aUv at a texel whose red is 1.
const char* const kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vUv).r); }
)";

}  // namespace engine::shaders
