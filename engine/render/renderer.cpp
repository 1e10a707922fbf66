// The OpenGL renderer: mesh cache, shadow map, the frame's passes and the user interface.
//
// Besides MeshRenderers it draws every active RigPart (engine/anim/rig.h) as its generated primitive:
// the shape stretched to the part's size, centred at the part's `center` in the part's local space,
// with a Standard-look material of the part's colour, casting and receiving shadows. Rig parts share
// the mesh cache with MeshRenderers and go through the same passes, so no extra objects are needed.
#include "engine/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <unordered_map>

#include "engine/anim/rig.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/graphics/camera.h"
#include "engine/graphics/light.h"
#include "engine/graphics/mesh_renderer.h"
#include "engine/graphics/particle_system.h"
#include "engine/graphics/projector.h"
#include "engine/graphics/texture.h"
#include "engine/render/gl_program.h"
#include "engine/render/shaders.h"
#include "engine/ui/draw_list.h"

namespace engine {
namespace {

// Gathers what the scenes show into lists of draw items, then draws them in fixed passes: shadow
// map, clear or sky, opaque meshes, outlines, decals, transparent meshes and particles. Meshes and
// textures are uploaded on first use and kept in the caches of Renderer::Impl, which draw items
// point into for one frame. Init must succeed before anything is rendered, with the same GL
// context current throughout. Passes hand GL state to one another, so their order matters.
// RenderUi draws on top afterwards and adds to the same statistics.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    Bounds bounds;
    bool translucent = false;

    // Creates the GL objects on the first call and refills the same ones later, so a changed mesh
    // keeps its names. The struct has no destructor: whoever drops a GpuMesh must call Release, or
    // the GL objects leak.
    void Upload(const Mesh& mesh) {
        if (!vao) {
            glGenVertexArrays(1, &vao);
            glGenBuffers(1, &vbo);
            glGenBuffers(1, &ibo);
        }
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // Position 3, normal 3, colour 4 and uv 2 make 12 floats. The attribute setup below
        // depends on that layout, so a new vertex field has to be added here as well.
        static_assert(sizeof(MeshVertex) == 12 * sizeof(float));
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        // The vertex array records this element buffer binding, which is why draws later bind just
        // the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(MeshVertex, color)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
        // Unbound so that a later element buffer binding cannot change this mesh's vertex array.
        glBindVertexArray(0);
        indexCount = static_cast<GLsizei>(mesh.indices.size());
        bounds = mesh.ComputeBounds();
        translucent = mesh.HasTranslucentVertices();
    }
    void Release() {
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
        // Back to zero, so a further Release does nothing and an Upload would create fresh
        // objects.
        vao = vbo = ibo = 0;
    }
};

// The upload of a mesh supplied by a MeshRenderer. The weak pointer tells whether the mesh still
// lives without keeping it alive, and the version tells whether it has changed since the upload.
struct CustomMeshEntry {
    std::weak_ptr<const Mesh> source;
    uint64_t version = 0;
    GpuMesh gpu;
};

// One mesh to draw in this frame. The material and mesh are borrowed: they point into renderers,
// Impl::rigMaterials and the mesh caches, so an item must not outlive the frame that built it.
struct DrawItem {
    const Material* material;
    bool castShadows, receiveShadows;
    const GpuMesh* mesh;
    Matrix4x4 model;
    Vector3 center;  // world centre of the mesh bounds
    float distance;  // from the camera, for sorting
};

void SetMatrix(GLint location, const Matrix4x4& m) {
    // GL_FALSE means that the 16 floats are handed over as they are, in the column-major order GL
    // expects.
    glUniformMatrix4fv(location, 1, GL_FALSE, m.m);
}
void SetColor(GLint location, Color c) {
    glUniform4f(location, c.r, c.g, c.b, c.a);
}
void SetVector(GLint location, Vector3 v) {
    glUniform3f(location, v.x, v.y, v.z);
}

// Makes a one-channel texture, read in shaders through red. It serves the glyph atlas, rings,
// blobs and the white pixel, and leaves the new texture bound on the active unit.
GLuint MakeAlphaTexture(int width, int height, const uint8_t* pixels, bool smooth) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Rows are one byte per pixel without padding. GL's default alignment of 4 would misread
    // widths that are not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    // Neither choice uses mipmaps. GL's default minifying filter does, and with level 0 alone the
    // texture would be incomplete and could not be sampled properly.
    const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return tex;
}

// An RGBA texture that repeats, smoothed and mipmapped.
GLuint MakeColorTexture(int width, int height, const uint8_t* pixels) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Has to follow the upload, since the smaller levels are computed from level 0.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return tex;
}

// Makes the shadow map's depth texture without initial contents; ShadowPass clears and fills it
// before soft shadows read it.
GLuint MakeDepthTexture(int size) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // In compare mode a lookup through a shadow sampler returns the result of "reference depth <=
    // stored depth" instead of the depth itself. Together with linear filtering this can blend
    // neighbouring results, which softens the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    return tex;
}

// Computes a round, soft spot, opaque in the middle and empty from the inscribed circle outwards,
// so the corners of the decal quad stay invisible.
std::vector<uint8_t> MakeBlobTexture(int size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size));
    const float half = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres are mapped to -1..1. For size 64, x = 0 gives (0.5 - 32) / 32 = -0.984
            // and x = 63 gives +0.984, so the spot is symmetric.
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
            // The smoothstep curve flattens the falloff at the centre and the rim. Halfway out, a
            // = 0.5 gives 0.25 * 2 = 0.5, stored as 128.
            pixels[static_cast<size_t>(y * size + x)] =
                static_cast<uint8_t>(std::lround(255.0f * a * a * (3 - 2 * a)));
        }
    return pixels;
}

int ToInt(size_t n) {
    return static_cast<int>(n);
}

// The generated mesh of a rig part and the scale that stretches it to the part's extents: boxes are
// built to size, spheres at unit diameter, capsules and cylinders round at the wider of x and z.
// False for PrimitiveShape::None.
bool RigPartShape(const RigPart& part, ShapeParams& params, Vector3& scale) {
    // Negative extents count as zero, so a part cannot be turned inside out by its size.
    const Vector3 size{std::max(part.size.x, 0.0f), std::max(part.size.y, 0.0f), std::max(part.size.z, 0.0f)};
    scale = Vector3::One();
    switch (part.shape) {
        case PrimitiveShape::Box:
            params.shape = MeshShape::Box;
            params.size = size;
            return true;
        case PrimitiveShape::Sphere:
            params.shape = MeshShape::Sphere;
            // One unit sphere serves spheres of different sizes, with the size moved into the
            // scale. Boxes instead put their size into the cache key, so each distinct box size
            // gets its own mesh.
            params.radius = 0.5f;
            scale = size;
            return true;
        case PrimitiveShape::Capsule:
        case PrimitiveShape::Cylinder: {
            // The lower limit keeps the divisions below defined when x and z are both zero.
            const float diameter = std::max(std::max(size.x, size.z), 1e-4f);
            params.shape = part.shape == PrimitiveShape::Capsule ? MeshShape::Capsule : MeshShape::Cylinder;
            params.radius = diameter * 0.5f;
            // A capsule is at least as tall as its two round caps together, hence the lower limit
            // of one diameter.
            params.height = part.shape == PrimitiveShape::Capsule ? std::max(size.y, diameter) : size.y;
            // Squeezes the narrower axis. A size of (2, 3, 1) gives diameter 2, radius 1 and scale
            // (1, 1, 0.5). Height is already in the mesh, so y stays 1.
            scale = {size.x / diameter, 1, size.z / diameter};
            return true;
        }
        case PrimitiveShape::None:
            break;
    }
    return false;
}

// What one frame draws, gathered from the scenes before any GL call.
struct FrameScene {
    std::vector<DrawItem> opaque, transparent;
    std::vector<const Projector*> projectors;
    std::vector<const ParticleSystem*> particleSystems;
    const Light* light = nullptr;
};

// A scene without a Light is lit by this default sun.
struct FrameLight {
    Vector3 direction{0.35f, -0.8f, 0.45f};
    Color color{0.85f, 0.82f, 0.75f, 1};
    Color ambient{0.4f, 0.44f, 0.54f, 1};
    LightShadows shadows = LightShadows::Soft;
    float shadowStrength = 0.55f;
    float shadowDistance = 45;
    bool softShadows = false;
    Matrix4x4 viewProj;  // world to shadow-map clip space
};

// The camera as the passes need it: its matrix, and the world axes used for sorting, shadow
// placement and particle quads.
struct FrameView {
    Matrix4x4 viewProj;
    Vector3 position, forward, right, up;
};

// Copies the light's settings over the defaults and limits them to usable ranges. viewProj stays
// unset here, because it also depends on the camera and is filled in by RenderScenes when soft
// shadows are on.
FrameLight ResolveLight(const Light* light) {
    FrameLight l;
    if (light) {
        l.direction = light->direction();
        // Intensity is folded into the colour, so the shader gets one value for both.
        l.color = light->color * light->intensity;
        l.ambient = light->ambientColor * light->ambientIntensity;
        l.shadows = light->shadows;
        l.shadowStrength = std::clamp(light->shadowStrength, 0.0f, 1.0f);
        l.shadowDistance = std::max(light->shadowDistance, 1.0f);
    }
    l.direction = l.direction.Normalized();
    // A usable direction has squared length 1 after normalizing. Anything far below that came from
    // a zero-length vector and is replaced by straight down.
    if (l.direction.SqrMagnitude() < 0.5f) l.direction = Vector3::Down();
    // Controls the shadow map alone. Blob shadows have their own test in DecalPass, and a strength
    // of zero skips the map's cost.
    l.softShadows = l.shadows == LightShadows::Soft && l.shadowStrength > 0;
    return l;
}

// The light's view of the ground the camera looks at, snapped to whole shadow texels so that shadow
// edges do not crawl while the camera moves.
Matrix4x4 ShadowViewProj(const FrameLight& light, const FrameView& view, int mapSize) {
    // The fallback aims half the shadow distance ahead, for views that look level or upwards and
    // so do not meet the ground usefully.
    Vector3 focus = view.position + view.forward * (light.shadowDistance * 0.5f);
    if (view.forward.y < -0.05f) {
        // Follows the view ray to the plane y = 0. From height 10 with forward.y = -0.5 that is 20
        // units along, capped at the shadow distance. Below the plane the result is negative and
        // the fallback stays.
        const float along = std::min(-view.position.y / view.forward.y, light.shadowDistance);
        if (along > 0) focus = view.position + view.forward * along;
    }
    // A light pointing almost straight up or down is nearly parallel to the usual up vector, which
    // would leave LookAt without a defined roll.
    const Vector3 up = std::abs(light.direction.y) > 0.99f ? Vector3::Forward() : Vector3::Up();
    const float half = light.shadowDistance * 0.5f;
    const Matrix4x4 lightRotation = Matrix4x4::LookAt(Vector3::Zero(), light.direction, up);
    Vector3 local = lightRotation.MultiplyPoint3x4(focus);
    // World size of one texel: a distance of 45 over a 2048 map gives about 0.022 units.
    const float texel = 2 * half / static_cast<float>(std::max(mapSize, 1));
    // Snapping happens in the light's own axes, since those are the axes of the texel grid.
    // Rounding world coordinates would not line up with it.
    local.x = std::floor(local.x / texel) * texel;
    local.y = std::floor(local.y / texel) * texel;
    focus = lightRotation.Inverse().MultiplyPoint3x4(local);
    // The light has no position, so its eye is placed 150 units back from the focus. With the
    // planes at 1 and 300 the focus lies about mid-range, leaving room for casters on both sides.
    const Matrix4x4 lightView = Matrix4x4::LookAt(focus - light.direction * 150.0f, focus, up);
    return Matrix4x4::Ortho(-half, half, -half, half, 1.0f, 300.0f) * lightView;
}

}  // namespace

// Owns the GL objects and caches behind Renderer. Its destructor deletes them, so the context they
// were made in must still be current then.
struct Renderer::Impl {
    bool gles = false;
    GlProgram mesh, depth, outline, sky, decal, particle, ui;

    // Generated meshes by shape. Pointers to the values stay valid while the table grows, as an
    // unordered_map does not move its elements; draw items rely on this here and in `custom`.
    std::unordered_map<ShapeParams, GpuMesh, ShapeParamsHash> shapes;
    std::unordered_map<const Mesh*, CustomMeshEntry> custom;
    std::vector<Material> rigMaterials;  // this frame's rig part looks; DrawItems point into it

    // The wanted size and the size actually allocated are kept apart: a change of setting touches
    // no GL object until EnsureShadowMap compares the two.
    int shadowSize = 2048;
    int allocatedShadowSize = 0;
    GLuint shadowFbo = 0, shadowTex = 0;

    // A core profile refuses to draw without a bound vertex array, even when a shader takes no
    // vertex input. The sky is drawn with this one.
    GLuint emptyVao = 0;
    GLuint quadVao = 0, quadVbo = 0;
    std::map<int, GLuint> ringTextures;
    GLuint blobTex = 0;
    GLuint particleVao = 0, particleVbo = 0;
    // Scratch space refilled for each particle system; keeping it between frames avoids repeated
    // allocation.
    std::vector<float> particleVertices;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    GLuint whiteTex = 0, atlasTex = 0;
    GLuint whiteRgbaTex = 0;  // the main texture of materials without one
    // Uploaded main textures; an entry whose texture is gone is uploaded again if its address comes back.
    struct GpuTexture {
        GLuint tex = 0;
        std::weak_ptr<const Texture> source;
    };
    std::unordered_map<const Texture*, GpuTexture> mainTextures;
    // The version and pixel address of the last uploaded atlas; a difference in either one makes
    // RenderUi upload again.
    uint64_t atlasVersion = 0;
    const uint8_t* atlasPixels = nullptr;

    ~Impl() {
        for (auto& [key, gpu] : shapes) gpu.Release();
        for (auto& [key, entry] : custom) entry.gpu.Release();
        for (auto& [key, tex] : ringTextures) glDeleteTextures(1, &tex);
        // Deleting the name 0 is ignored by GL, so an entry without a texture needs no test.
        for (auto& [key, gpu] : mainTextures) glDeleteTextures(1, &gpu.tex);
        const GLuint textures[] = {shadowTex, blobTex, whiteTex, atlasTex, whiteRgbaTex};
        for (GLuint t : textures)
            if (t) glDeleteTextures(1, &t);
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        const GLuint vaos[] = {emptyVao, quadVao, particleVao, uiVao};
        for (GLuint v : vaos)
            if (v) glDeleteVertexArrays(1, &v);
        const GLuint buffers[] = {quadVbo, particleVbo, uiVbo, uiIbo};
        for (GLuint b : buffers)
            if (b) glDeleteBuffers(1, &b);
    }

    const GpuMesh* Resolve(const ShapeParams& params) {
        // Looking up and building from the canonical form lets parameters that reduce to the same
        // form share one mesh.
        const ShapeParams key = params.Canonical();
        auto it = shapes.find(key);
        if (it == shapes.end()) {
            it = shapes.emplace(key, GpuMesh{}).first;
            it->second.Upload(BuildShape(key));
        }
        return &it->second;
    }

    // Finds or uploads what a MeshRenderer shows. A custom mesh takes precedence over the
    // generated shape; null means there is nothing to draw.
    const GpuMesh* Resolve(const MeshRenderer& r) {
        if (const auto& source = r.customMesh()) {
            auto& entry = custom[source.get()];
            // Uploads when the entry is new, when the mesh has a new version, or when its address
            // now belongs to a different mesh. In that last case the old weak pointer has expired,
            // so lock() gives null and differs from the source.
            if (!entry.gpu.vao || entry.source.lock() != source || entry.version != r.customMeshVersion()) {
                entry.gpu.Upload(*source);
                entry.source = source;
                entry.version = r.customMeshVersion();
            }
            return &entry.gpu;
        }
        if (r.shape.shape == MeshShape::None) return nullptr;
        return Resolve(r.shape);
    }

    // Frees the GPU copies of custom meshes whose owner is gone. It has to run before draw items
    // are gathered, as erasing an entry would invalidate their mesh pointers.
    void ForgetDeadMeshes() {
        for (auto it = custom.begin(); it != custom.end();) {
            if (it->second.source.expired()) {
                it->second.gpu.Release();
                it = custom.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Recreates the depth texture when the wanted size has changed, and otherwise returns at once.
    // When it does work it leaves the shadow framebuffer bound, so callers bind their own target
    // afterwards.
    void EnsureShadowMap() {
        if (allocatedShadowSize == shadowSize && shadowTex) return;
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
        shadowTex = MakeDepthTexture(shadowSize);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        // The framebuffer has depth and no colour. Desktop GL needs to be told that nothing is
        // drawn to or read from a colour buffer; the array form of the call exists in GLES too.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        allocatedShadowSize = shadowSize;
    }

    // Returns a cached ring picture for a projector. Inputs are rounded to steps, so an animated
    // value reuses a limited set of textures instead of making a new one for each tiny change.
    GLuint RingTexture(float innerFraction, float fillAlpha) {
        // Inner 0.5 and fill 0.25 give 64 * 64 + 8 = 4104. With fill from 0 to 1 the second part
        // reaches at most 32, below the factor 64, so the two parts cannot run into each other.
        const int key = static_cast<int>(std::lround(innerFraction * 128)) * 64 +
                        static_cast<int>(std::lround(fillAlpha * 32));
        auto it = ringTextures.find(key);
        if (it != ringTextures.end()) return it->second;
        constexpr int kSize = 256;
        const auto pixels = MakeRingTexture(kSize, innerFraction, fillAlpha);
        const GLuint tex = MakeAlphaTexture(kSize, kSize, pixels.data(), true);
        ringTextures.emplace(key, tex);
        return tex;
    }

    // Draws the depth of the casters as the light sees them. It expects the depth test, depth
    // writes and a disabled scissor test, which RenderScenes sets just before, and it leaves its
    // own framebuffer and viewport in place.
    void ShadowPass(const std::vector<DrawItem>& items, const Matrix4x4& lightViewProj, RenderStats& stats) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, allocatedShadowSize, allocatedShadowSize);
        glClearDepthf(1.0f);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths slightly away from the light. Without it, lit surfaces would
        // shadow themselves in stripes through rounding.
        glPolygonOffset(1.5f, 3.0f);
        depth.Use();
        SetMatrix(depth.Uniform("uViewProj"), lightViewProj);
        for (const DrawItem& item : items) {
            if (!item.castShadows) continue;
            SetMatrix(depth.Uniform("uModel"), item.model);
            glBindVertexArray(item.mesh->vao);
            glDrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.drawCalls;
            ++stats.shadowCasters;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // Clears the camera's viewport to its colour, or paints the sky gradient.
    void ClearView(const Camera& camera, RenderStats& stats) {
        const Vector2 origin = camera.pixelOrigin(), size = camera.pixelSize();
        const auto x = static_cast<GLint>(std::lround(origin.x)),
                   y = static_cast<GLint>(std::lround(origin.y));
        const auto w = static_cast<GLsizei>(std::lround(size.x)),
                   h = static_cast<GLsizei>(std::lround(size.y));
        glViewport(x, y, w, h);
        // glClear ignores the viewport, so the scissor box is what limits it to the camera's area.
        // The test stays on for the later passes, and RenderScenes turns it off at the end.
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, camera.clearColor.a);
        glClearDepthf(1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (camera.clearMode != CameraClear::SkyGradient) return;
        // The sky must neither be rejected by depth nor write any, or it could hide the meshes
        // drawn after it.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        sky.Use();
        SetColor(sky.Uniform("uHorizon"), camera.clearColor);
        SetColor(sky.Uniform("uTop"), camera.skyTopColor);
        glBindVertexArray(emptyVao);
        // One triangle without vertex arrays: the vertex shader gets nothing but the vertex number
        // to work from.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
    }

    // Meshes in their looks; transparent lists are blended and leave the depth buffer alone.
    void LitPass(const std::vector<DrawItem>& items, const FrameView& view, const FrameLight& light,
                 bool blended, RenderStats& stats) {
        // Blending and disabled depth writes stay in force after a blended call. An opaque call
        // changes neither, so it has to come first, while the state set by RenderScenes still
        // holds.
        if (blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
        }
        mesh.Use();
        SetMatrix(mesh.Uniform("uViewProj"), view.viewProj);
        SetMatrix(mesh.Uniform("uLightViewProj"), light.viewProj);
        SetVector(mesh.Uniform("uLightDir"), light.direction);
        glUniform3f(mesh.Uniform("uLightColor"), light.color.r, light.color.g, light.color.b);
        glUniform3f(mesh.Uniform("uAmbient"), light.ambient.r, light.ambient.g, light.ambient.b);
        glUniform1f(mesh.Uniform("uShadowStrength"), light.shadowStrength);
        // The map's contents and light.viewProj are current just when soft shadows are on, so mode
        // 0 goes with a frame that skipped ShadowPass.
        glUniform1i(mesh.Uniform("uShadowMode"), light.softShadows ? 1 : 0);
        glUniform1i(mesh.Uniform("uShadowMap"), 0);
        // One texel in texture coordinates, for example 1 / 2048; the limit of 1 avoids a division
        // by zero.
        const float texel = 1.0f / static_cast<float>(std::max(allocatedShadowSize, 1));
        glUniform2f(mesh.Uniform("uShadowTexel"), texel, texel);
        glUniform1i(mesh.Uniform("uMainTex"), 1);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        // Unit 1 stays active during the loop, because MainTextureOf may upload and bind a new
        // texture. On unit 0 that would replace the shadow map.
        glActiveTexture(GL_TEXTURE1);
        // 0 stands for nothing bound yet. It matches no texture name, so the first item binds its
        // own, and runs of items with the same texture bind once.
        GLuint boundMain = 0;
        for (const DrawItem& item : items) {
            const Material& m = *item.material;
            const GLuint main = MainTextureOf(m);
            if (main != boundMain) {
                glBindTexture(GL_TEXTURE_2D, main);
                boundMain = main;
            }
            glUniform2f(mesh.Uniform("uUvScale"), m.mainTextureScale.x, m.mainTextureScale.y);
            SetMatrix(mesh.Uniform("uModel"), item.model);
            // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling,
            // such as a rig sphere stretched to an ellipsoid.
            SetMatrix(mesh.Uniform("uNormalMatrix"), item.model.Inverse().Transpose());
            SetColor(mesh.Uniform("uColor"), m.FinalColor());
            glUniform1i(mesh.Uniform("uLook"), static_cast<GLint>(m.look()));
            glUniform1f(mesh.Uniform("uGray"), m.EffectiveGray());
            glUniform1i(mesh.Uniform("uReceiveShadows"), item.receiveShadows ? 1 : 0);
            glBindVertexArray(item.mesh->vao);
            glDrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.drawCalls;
            stats.triangles += item.mesh->indexCount / 3;
        }
        glActiveTexture(GL_TEXTURE0);
    }

    // The GL texture of a material's main texture, uploaded on first use; plain white without one.
    GLuint MainTextureOf(const Material& m) {
        const TexturePtr texture = m.MainTexture();
        // A texture with fewer pixels than its size promises is treated as missing, since the copy
        // below would read past its end.
        if (!texture || texture->empty() ||
            texture->pixels.size() <
                static_cast<size_t>(texture->width) * static_cast<size_t>(texture->height) * 4)
            return whiteRgbaTex;
        GpuTexture& gpu = mainTextures[texture.get()];
        // An expired source means that another texture now lives at the same address, so the
        // stored picture belongs to the dead one and must go.
        if (gpu.tex && gpu.source.expired()) {
            glDeleteTextures(1, &gpu.tex);
            gpu.tex = 0;
        }
        if (!gpu.tex) {
            // GL's first row is at v = 0, the bottom; the texture stores its top row first.
            const size_t row = static_cast<size_t>(texture->width) * 4;
            std::vector<uint8_t> flipped(row * static_cast<size_t>(texture->height));
            // With height 4, source row 0 is written one row before the end, as row 3, and source
            // row 3 becomes row 0.
            for (size_t y = 0; y < static_cast<size_t>(texture->height); ++y)
                std::copy_n(texture->pixels.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                            flipped.end() - static_cast<std::ptrdiff_t>((y + 1) * row));
            gpu.tex = MakeColorTexture(texture->width, texture->height, flipped.data());
            gpu.source = texture;
        }
        return gpu.tex;
    }

    // Inverted hulls: the back faces of a slightly larger copy show around the silhouette.
    void OutlinePass(const std::vector<DrawItem>& items, const FrameView& view, RenderStats& stats) {
        bool bound = false;
        for (const DrawItem& item : items) {
            const Material& m = *item.material;
            if (m.outlineWidth <= 0) continue;
            // Program and culling change on the first outlined item, so a frame without outlines
            // costs just the loop.
            if (!bound) {
                outline.Use();
                SetMatrix(outline.Uniform("uViewProj"), view.viewProj);
                // Culling front faces leaves the far side of the hull. Its near side would cover
                // the mesh.
                glCullFace(GL_FRONT);
                bound = true;
            }
            SetMatrix(outline.Uniform("uModel"), item.model);
            SetVector(outline.Uniform("uCenter"), item.center);
            glUniform1f(outline.Uniform("uWidth"), m.outlineWidth);
            SetColor(outline.Uniform("uColor"), m.outlineColor);
            glBindVertexArray(item.mesh->vao);
            glDrawElements(GL_TRIANGLES, item.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
            ++stats.drawCalls;
        }
        glCullFace(GL_BACK);
    }

    // Ground decals and blob shadows lie on the ground, blended, without writing depth.
    void DecalPass(const std::vector<DrawItem>& casters, const std::vector<const Projector*>& projectors,
                   const FrameView& view, const FrameLight& light, RenderStats& stats) {
        const bool blobs = light.shadows == LightShadows::Blob && light.shadowStrength > 0;
        // The state changes below are skipped when there is nothing to draw; the passes that
        // follow set the blending and depth writes they need themselves.
        if (!blobs && projectors.empty()) return;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Negative offsets pull decals towards the viewer, so they win the depth test against the
        // ground they lie on instead of flickering.
        glPolygonOffset(-1.0f, -2.0f);
        decal.Use();
        SetMatrix(decal.Uniform("uViewProj"), view.viewProj);
        glUniform1i(decal.Uniform("uTexture"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(quadVao);
        if (blobs) {
            glBindTexture(GL_TEXTURE_2D, blobTex);
            SetColor(decal.Uniform("uColor"), {0, 0, 0, 0.75f * light.shadowStrength});
            for (const DrawItem& item : casters) {
                if (!item.castShadows) continue;
                // The half size of the local bounds, turned and scaled by the model matrix, gives
                // a rough footprint; its components may come out negative, hence the abs below.
                const Vector3 extent = item.model.MultiplyVector(item.mesh->bounds.Size() * 0.5f);
                // A unit cube without rotation has extents of 0.5 and gets 0.75 * 0.5 + 0.1 =
                // 0.475. The constant keeps a faint spot under very small things.
                const float r = 0.75f * std::max(std::abs(extent.x), std::abs(extent.z)) + 0.1f;
                if (r > 6.0f) continue;  // the ground and large props cast no blob
                // The blob sits at a fixed height just above y = 0, whatever the caster's own
                // height, and is not turned with the caster. The quad runs from -1 to 1, so r is
                // its half width.
                SetMatrix(decal.Uniform("uModel"), Matrix4x4::TRS({item.center.x, 0.02f, item.center.z},
                                                                  Quaternion::Identity(), {r, 1, r}));
                glDrawArrays(GL_TRIANGLES, 0, 6);
                ++stats.drawCalls;
            }
        }
        for (const Projector* p : projectors) {
            const Transform& t = p->transform();
            const Vector3 pos = t.position() + Vector3{0, p->groundOffset, 0};
            glBindTexture(GL_TEXTURE_2D, RingTexture(p->InnerFraction(), p->fillAlpha));
            // Set per projector, which also replaces the black left by the blobs.
            SetColor(decal.Uniform("uColor"), p->color);
            // The yaw alone is taken from the transform, so a tilted owner still casts a flat
            // decal. The radius sets the size instead of the transform's scale.
            SetMatrix(decal.Uniform("uModel"), Matrix4x4::TRS(pos, Quaternion::Euler(0, t.eulerAngles().y, 0),
                                                              {p->radius, 1, p->radius}));
            glDrawArrays(GL_TRIANGLES, 0, 6);
            ++stats.drawCalls;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_CULL_FACE);
    }

    // Camera-facing quads built on the CPU, one batch per system, the farthest system first.
    void ParticlePass(const std::vector<const ParticleSystem*>& particleSystems, const FrameView& view,
                      RenderStats& stats) {
        if (particleSystems.empty()) return;
        // Pairs each system with its distance once, so sorting does not recompute it. Particles
        // inside a system keep their own order.
        std::vector<std::pair<float, const ParticleSystem*>> systems;
        for (const ParticleSystem* ps : particleSystems)
            systems.emplace_back((ps->transform().position() - view.position).Magnitude(), ps);
        std::sort(systems.begin(), systems.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        particle.Use();
        SetMatrix(particle.Uniform("uViewProj"), view.viewProj);
        glBindVertexArray(particleVao);
        // Bound explicitly because a vertex array does not record the current GL_ARRAY_BUFFER, and
        // the uploads below go to whatever is bound.
        glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
        for (const auto& [distance, ps] : systems) {
            BuildParticleQuads(*ps, view);
            stats.particles += ToInt(ps->particleCount());
            if (particleVertices.empty()) continue;
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVertices.size() * sizeof(float)),
                         particleVertices.data(), GL_STREAM_DRAW);
            const GLint shape = ps->renderMode == ParticleRenderMode::Billboard   ? 0
                                : ps->renderMode == ParticleRenderMode::Stretched ? 1
                                                                                  : 2;
            glUniform1i(particle.Uniform("uShape"), shape);
            // Additive systems add their light to the picture, others cover it by alpha. This is
            // chosen per system, so the usual function is restored after the loop.
            glBlendFunc(GL_SRC_ALPHA, ps->additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
            // Nine floats make one vertex and six vertices one quad, so 10 particles give 540
            // floats and 60 vertices.
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVertices.size() / 9));
            ++stats.drawCalls;
        }
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_CULL_FACE);
    }

    // Fills particleVertices with two triangles per particle, in world space. The float order of
    // `push` must match the particle attributes set up in Init: position 3, uv 2, colour 4.
    void BuildParticleQuads(const ParticleSystem& ps, const FrameView& view) {
        auto& v = particleVertices;
        // Empties the list but keeps its memory for the next system.
        v.clear();
        const Transform& t = ps.transform();
        const Matrix4x4 local = Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale());
        auto push = [&v](Vector3 p, float u, float w, Color c) {
            v.insert(v.end(), {p.x, p.y, p.z, u, w, c.r, c.g, c.b, c.a});
        };
        auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 e, Color col) {
            push(a, 0, 0, col);
            push(b, 1, 0, col);
            push(c, 1, 1, col);
            push(a, 0, 0, col);
            push(c, 1, 1, col);
            push(e, 0, 1, col);
        };
        for (const Particle& p : ps.particles()) {
            // Particles not in world space move with their system, so position and velocity go
            // through its transform first.
            const Vector3 pos = ps.worldSpace ? p.position : local.MultiplyPoint3x4(p.position);
            const Vector3 vel = ps.worldSpace ? p.velocity : local.MultiplyVector(p.velocity);
            const float h = p.size * 0.5f;
            if (ps.renderMode == ParticleRenderMode::Stretched) {
                // Removes the part of the velocity along the view direction, leaving the direction
                // of travel as it appears on screen.
                const Vector3 onScreen = vel - view.forward * Vector3::Dot(vel, view.forward);
                const float speed = onScreen.Magnitude();
                // A particle at rest, or one flying straight along the view, has no visible
                // direction. It falls through to the ordinary square below, which also avoids
                // dividing by zero.
                if (speed > 1e-3f) {
                    const Vector3 axis = onScreen / speed;
                    const Vector3 side = Vector3::Cross(view.forward, axis).Normalized() * h;
                    // The streak trails behind the particle and is at least one size long. Speed
                    // 10 with stretch 0.1 gives length 1; the full speed counts here, not just its
                    // visible part.
                    const Vector3 tail = pos - axis * std::max(vel.Magnitude() * ps.stretch, p.size);
                    quad(tail - side, tail + side, pos + side, pos - side, p.color);
                    continue;
                }
            }
            float w = h, hh = h;
            if (ps.renderMode == ParticleRenderMode::Confetti) {
                // A paper strip tumbling: its width swings with its spin.
                w = h * std::max(0.15f, std::abs(std::cos(p.rotation * 1.7f * mathf::kDeg2Rad)));
                hh = h * 0.6f;
            }
            const float rad = p.rotation * mathf::kDeg2Rad;
            const float cs = std::cos(rad), sn = std::sin(rad);
            // Rotates the camera's right and up axes by the particle's angle and scales them to
            // half width and half height, so the quad faces the camera while it spins.
            const Vector3 ax = (view.right * cs + view.up * sn) * w;
            const Vector3 ay = (view.up * cs - view.right * sn) * hh;
            quad(pos - ax - ay, pos + ax - ay, pos + ax + ay, pos - ax + ay, p.color);
        }
    }
};

// Makes no GL calls, so a Renderer may be built before a context exists; GL work starts in Init.
Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

// Custom meshes whose owner is gone still count until the next frame clears them out.
size_t Renderer::cachedMeshCount() const {
    return impl_->shapes.size() + impl_->custom.size();
}

// Stores the clamped size; the texture itself is replaced in the next frame that uses soft
// shadows.
void Renderer::SetShadowMapSize(int texels) {
    impl_->shadowSize = std::clamp(texels, 64, 8192);
}

// Builds the programs and fixed GL objects; needs a current context. It stops at the first failure
// with the reason in `error`, and what was made by then is freed by the destructor.
bool Renderer::Init(std::string& error) {
    Impl& d = *impl_;
    d.gles = !epoxy_is_desktop_gl();
    const bool g = d.gles;
    if (!d.mesh.Build("mesh", shaders::kMeshVertex, shaders::kMeshFragment, g, error)) return false;
    // Shares the mesh vertex shader, so shadows are cast by the same geometry that LitPass shows.
    if (!d.depth.Build("shadow depth", shaders::kMeshVertex, shaders::kDepthFragment, g, error)) return false;
    if (!d.outline.Build("outline", shaders::kOutlineVertex, shaders::kFlatFragment, g, error)) return false;
    if (!d.sky.Build("sky", shaders::kSkyVertex, shaders::kSkyFragment, g, error)) return false;
    if (!d.decal.Build("decal", shaders::kDecalVertex, shaders::kDecalFragment, g, error)) return false;
    if (!d.particle.Build("particles", shaders::kParticleVertex, shaders::kParticleFragment, g, error))
        return false;
    if (!d.ui.Build("ui", shaders::kUiVertex, shaders::kUiFragment, g, error)) return false;

    glGenVertexArrays(1, &d.emptyVao);

    // Two triangles covering -1..1 in both directions, shared by blobs and projectors, which scale
    // them by their radius.
    const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenVertexArrays(1, &d.quadVao);
    glGenBuffers(1, &d.quadVbo);
    glBindVertexArray(d.quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.quadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);

    glGenVertexArrays(1, &d.particleVao);
    glGenBuffers(1, &d.particleVbo);
    glBindVertexArray(d.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.particleVbo);
    // The same nine floats per vertex that BuildParticleQuads writes; the offsets 3 and 5 below
    // skip the position and then the uv.
    constexpr GLsizei kParticleStride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kParticleStride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kParticleStride,
                          reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, kParticleStride,
                          reinterpret_cast<void*>(5 * sizeof(float)));

    glGenVertexArrays(1, &d.uiVao);
    glGenBuffers(1, &d.uiVbo);
    glGenBuffers(1, &d.uiIbo);
    glBindVertexArray(d.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
    // Recorded in the UI vertex array, which must therefore be bound at this point.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.uiIbo);
    constexpr auto kUiStride = static_cast<GLsizei>(sizeof(ui::UiVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kUiStride,
                          reinterpret_cast<void*>(offsetof(ui::UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kUiStride,
                          reinterpret_cast<void*>(offsetof(ui::UiVertex, u)));
    glEnableVertexAttribArray(2);
    // Colours are stored as bytes, and GL_TRUE maps 0..255 to 0..1 for the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kUiStride,
                          reinterpret_cast<void*>(offsetof(ui::UiVertex, r)));
    glBindVertexArray(0);

    const uint8_t white = 255;
    d.whiteTex = MakeAlphaTexture(1, 1, &white, false);
    const uint8_t whiteRgba[4] = {255, 255, 255, 255};
    d.whiteRgbaTex = MakeColorTexture(1, 1, whiteRgba);
    const auto blob = MakeBlobTexture(64);
    d.blobTex = MakeAlphaTexture(64, 64, blob.data(), true);
    d.EnsureShadowMap();
    // EnsureShadowMap has just left the shadow framebuffer bound, so the default one is put back.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const GLenum status = glGetError();
    if (status != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(status) + " while setting up the renderer";
        return false;
    }
    return true;
}

// Draws the active and persistent scenes through the main camera. The active scene is listed
// first, so its Light is preferred over one in the persistent scene.
void Renderer::RenderEngine(Engine& engine, int width, int height) {
    impl_->ForgetDeadMeshes();
    if (Camera* camera = Camera::Main(engine)) {
        RenderScenes({&engine.activeScene(), &engine.persistentScene()}, *camera, width, height);
        return;
    }
    // Without a camera the target is still cleared, to dark grey, so no stale picture stays on
    // screen.
    stats_ = {};
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.1f, 0.1f, 0.12f, 1);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::RenderScenes(const std::vector<Scene*>& scenes, Camera& camera, int width, int height) {
    Impl& d = *impl_;
    stats_ = {};
    // Remembers the caller's framebuffer, which may be an offscreen RenderTarget, because
    // ShadowPass binds its own.
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);

    // Comes first, so that the projection and the pixel rectangle read afterwards belong to this
    // target.
    camera.SetTargetSize(width, height);
    const Quaternion camRotation = camera.transform().rotation();
    const FrameView view{camera.projectionMatrix() * camera.worldToCameraMatrix(),
                         camera.transform().position(), camRotation * Vector3::Forward(),
                         camRotation * Vector3::Right(), camRotation * Vector3::Up()};

    d.ForgetDeadMeshes();
    FrameScene frame;
    // Parts are collected before any item is made, because their number sets the capacity reserved
    // below.
    std::vector<const RigPart*> rigParts;
    for (Scene* scene : scenes)
        for (RigPart* part : scene->FindObjectsOfType<RigPart>()) rigParts.push_back(part);
    d.rigMaterials.clear();
    d.rigMaterials.reserve(rigParts.size());  // no reallocation below: draw items point into it
    for (const RigPart* part : rigParts) {
        ShapeParams params;
        Vector3 scale;
        if (!RigPartShape(*part, params, scale)) continue;
        const GpuMesh* gpu = d.Resolve(params);
        if (gpu->indexCount == 0) continue;
        Material& material = d.rigMaterials.emplace_back();
        material.color = part->color;
        material.shader = "Standard";
        const Transform& t = part->transform();
        // Read from right to left, the model matrix stretches the generated mesh, moves it to the
        // part's centre and then applies the part's own transform. The centre is therefore in
        // local units and follows the part's rotation and scale.
        DrawItem item{&material,
                      true,
                      true,
                      gpu,
                      Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale()) *
                          Matrix4x4::TRS(part->center, Quaternion::Identity(), scale),
                      {},
                      0};
        // The bounds' centre stands in for the whole mesh in sorting, and also serves outlines and
        // blob shadows.
        item.center = item.model.MultiplyPoint3x4(gpu->bounds.Center());
        item.distance = (item.center - view.position).Magnitude();
        (material.color.a < 0.999f ? frame.transparent : frame.opaque).push_back(item);
    }
    for (Scene* scene : scenes) {
        for (MeshRenderer* r : scene->FindObjectsOfType<MeshRenderer>()) {
            const GpuMesh* gpu = d.Resolve(*r);
            // Renderers with no shape or an empty mesh are left out here, so the passes can draw
            // their items without testing for null.
            if (!gpu || gpu->indexCount == 0) continue;
            const Transform& t = r->transform();
            DrawItem item{&r->material,
                          r->castShadows,
                          r->receiveShadows,
                          gpu,
                          Matrix4x4::TRS(t.position(), t.rotation(), t.lossyScale()),
                          {},
                          0};
            item.center = item.model.MultiplyPoint3x4(gpu->bounds.Center());
            item.distance = (item.center - view.position).Magnitude();
            (r->IsTransparent() || gpu->translucent ? frame.transparent : frame.opaque).push_back(item);
        }
        for (Projector* p : scene->FindObjectsOfType<Projector>()) frame.projectors.push_back(p);
        for (ParticleSystem* p : scene->FindObjectsOfType<ParticleSystem>())
            if (p->particleCount() > 0) frame.particleSystems.push_back(p);
        // The first Light found in scene order lights the whole frame; with none, ResolveLight
        // uses its defaults.
        if (!frame.light) frame.light = scene->FindObjectOfType<Light>();
    }
    // Opaque meshes nearest first, so that the depth test rejects hidden pixels before shading them.
    std::sort(frame.opaque.begin(), frame.opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    // Farthest first, since blending needs what lies behind to be in the picture already.
    std::sort(frame.transparent.begin(), frame.transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    FrameLight light = ResolveLight(frame.light);

    // The state is set in full here because RenderUi leaves culling off and other code may have
    // drawn in between.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Faces wound as Mesh describes appear clockwise in the left-handed world.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    if (light.softShadows) {
        // Has to come before ShadowViewProj, which snaps to the texels of the size actually
        // allocated. Just the opaque list casts shadows.
        d.EnsureShadowMap();
        light.viewProj = ShadowViewProj(light, view, d.allocatedShadowSize);
        d.ShadowPass(frame.opaque, light.viewProj, stats_);
    }

    // The shadow pass changed both framebuffer and viewport; ClearView sets the viewport again.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    d.ClearView(camera, stats_);
    d.LitPass(frame.opaque, view, light, false, stats_);
    d.OutlinePass(frame.opaque, view, stats_);
    // Decals come after the opaque depth is complete, so objects in front hide them, and before
    // transparent meshes, which blend over them.
    d.DecalPass(frame.opaque, frame.projectors, view, light, stats_);
    if (!frame.transparent.empty()) d.LitPass(frame.transparent, view, light, true, stats_);
    d.ParticlePass(frame.particleSystems, view, stats_);

    // Depth writes must be on again before the next frame, because glClear leaves the depth buffer
    // untouched while they are off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Draws the interface into the currently bound framebuffer, over what is there. The statistics are
// not reset, so its draw calls add to those of the frame rendered before it.
void Renderer::RenderUi(const ui::UiDrawList& list, const ui::UiAtlasImage* atlas, int width, int height) {
    Impl& d = *impl_;
    if (list.commands.empty() || list.vertices.empty()) return;
    // Uploads the atlas when there is none yet or when its version or address has changed. A null
    // atlas keeps the one uploaded earlier.
    if (atlas && atlas->pixels && atlas->width > 0 && atlas->height > 0 &&
        (!d.atlasTex || atlas->version != d.atlasVersion || atlas->pixels != d.atlasPixels)) {
        if (d.atlasTex) glDeleteTextures(1, &d.atlasTex);
        d.atlasTex = MakeAlphaTexture(atlas->width, atlas->height, atlas->pixels, true);
        d.atlasVersion = atlas->version;
        d.atlasPixels = atlas->pixels;
    }
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target's alpha adds up as coverage. Alpha 0.5 over an
    // empty target gives 0.5; the colour factors would have given 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    d.ui.Use();
    glUniform2f(d.ui.Uniform("uScreen"), static_cast<float>(width), static_cast<float>(height));
    glUniform1i(d.ui.Uniform("uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(d.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(ui::UiVertex)),
                 list.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.uiIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(uint32_t)),
                 list.indices.data(), GL_STREAM_DRAW);
    for (const ui::UiDrawCommand& cmd : list.commands) {
        // Skips commands reaching past the index list, which would make GL read outside the
        // buffer. The sum is done in size_t, so on 64-bit platforms it cannot wrap around as
        // 32-bit numbers could.
        if (cmd.indexCount == 0 || static_cast<size_t>(cmd.firstIndex) + cmd.indexCount > list.indices.size())
            continue;
        // Commands without the atlas sample the white pixel, which leaves the vertex colour as it
        // is and lets one shader serve both cases.
        const bool font = cmd.texture == ui::UiTexture::FontAtlas && d.atlasTex;
        glBindTexture(GL_TEXTURE_2D, font ? d.atlasTex : d.whiteTex);
        // A clip box without width or height means no clipping, not an empty area.
        if (cmd.clipW > 0 && cmd.clipH > 0) {
            glEnable(GL_SCISSOR_TEST);
            // Clip boxes count from the top, GL counts from the bottom. At height 720, a box at y
            // 100 with height 50 starts at 720 - 100 - 50 = 570.
            glScissor(cmd.clipX, height - cmd.clipY - cmd.clipH, cmd.clipW, cmd.clipH);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // GL takes the start as a byte offset into the bound index buffer, so firstIndex 6 becomes
        // 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(cmd.firstIndex) * sizeof(uint32_t)));
        ++stats_.drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

}  // namespace engine
