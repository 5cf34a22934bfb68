/*
 * Draws meshes and painter layers with OpenGL ES, using one shader program for each kind. After
 * init succeeds, a frame sets its rectangle with beginFrame, clears, then draws. A mesh is copied
 * to GPU buffers when its revision differs from the copy's, and one that only grew sends just its
 * changed tail. Paint vertices go through one reused buffer, and the atlas texture is refreshed by
 * the first paint draw that finds its revision changed.
 */
#include "engine/render/gl_renderer.h"

#include <algorithm>

// The browser build links WebGL2 through the toolchain's own headers; desktops go through epoxy.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_atlas.h"

namespace engine {

namespace {

// The untransformed position goes out for the box rim, and the world position for the flat-normal
// fallback. Attribute locations 0 and 1 must match those that upload sets.
const char* kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
void main() {
    vLocal = aPos;
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * aNormal;
    gl_Position = uViewProj * w;
}
)";

// Meshes without normals (the stroke ribbon) get a flat normal from the screen derivatives of
// the world position; every face is turned toward the viewer so both sides shade alike.
const char* kMeshFs = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
uniform vec4 uColor;
uniform float uLit;
uniform float uOutline;
uniform vec3 uLightDir;
uniform vec3 uViewDir;
out vec4 fragColor;
void main() {
    vec3 n = vNormal;
    if (dot(n, n) < 1e-6) n = cross(dFdx(vWorld), dFdy(vWorld));
    n = normalize(n);
    if (dot(n, uViewDir) > 0.0) n = -n;
    float diffuse = max(dot(n, -uLightDir), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    float light = 0.42 + 0.5 * diffuse + 0.12 * sky;
    vec3 rgb = uColor.rgb * mix(1.0, light, uLit);
    if (uOutline > 0.5) {
        // Pixels to the nearest edge of the unit box's face, per axis so that stretched boxes
        // keep an even rim.
        vec3 a = abs(vLocal);
        vec3 e = (0.5 - a) / max(fwidth(vLocal), vec3(1e-6));
        float px;
        if (a.x >= a.y && a.x >= a.z) px = min(e.y, e.z);
        else if (a.y >= a.z) px = min(e.x, e.z);
        else px = min(e.x, e.y);
        rgb *= mix(0.7, 1.0, smoothstep(1.0, 2.5, px));
    }
    fragColor = vec4(rgb, uColor.a);
}
)";

// Maps pixels, counted from the lower left of the viewport, to clip space: at a width of 800, x 0
// gives -1, 400 gives 0 and 800 gives 1. With w at 1, z must already be a normalized device depth.
const char* kPaintVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aClip;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vClip;
void main() {
    vClip = aClip;
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    gl_Position = vec4(aPos.xy / uScreen * 2.0 - 1.0, aPos.z, 1.0);
}
)";

// The fourth shape value picks the mode: around 1 is a distance-field glyph from the atlas, 2 or
// more a box edge blurred over that many pixels each way, anything else a crisp box. For boxes uv
// is the offset from the centre, shape.xy the half size and shape.z the corner radius: with half
// size 50 by 20 and radius 5, the point (50, 0) gives q (5, -15), distance 0 and coverage 0.5.
const char* kPaintFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vClip;
uniform sampler2D uAtlas;
uniform vec2 uOrigin;
out vec4 fragColor;
void main() {
    vec2 at = gl_FragCoord.xy - uOrigin;
    if (at.x < vClip.x || at.y < vClip.y || at.x > vClip.z || at.y > vClip.w)
        discard;
    float a;
    if (vShape.w > 0.5 && vShape.w < 1.5) {
        float d = texture(uAtlas, vUv).r;
        float w = max(fwidth(d) * 0.7, 1e-4);
        float edge = 0.5 - vShape.x;  // grown outward for outlines
        // Four samples across the pixel: small text shrinks the glyphs' distance fields so far
        // that one sample can fall between the texels of a thin stem and lose it.
        vec2 sx = dFdx(vUv) * 0.3, sy = dFdy(vUv) * 0.3;
        a = 0.25 * (smoothstep(edge - w, edge + w, texture(uAtlas, vUv + sx + sy).r) +
                    smoothstep(edge - w, edge + w, texture(uAtlas, vUv + sx - sy).r) +
                    smoothstep(edge - w, edge + w, texture(uAtlas, vUv - sx + sy).r) +
                    smoothstep(edge - w, edge + w, texture(uAtlas, vUv - sx - sy).r));
    } else {
        vec2 q = abs(vUv) - vShape.xy + vShape.z;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        if (vShape.w >= 2.0) a = 1.0 - smoothstep(-vShape.w, vShape.w, d);
        else a = clamp(0.5 - d, 0.0, 1.0);
    }
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Returns 0 on failure, which GL never uses as a shader name. A log too long for the buffer is cut
// but still null-terminated.
GLuint compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vs, const char* fs, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here and go away with the program, so no path
    // below has to free them.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The GPU copy of one mesh; a zero vao means nothing was made yet. It holds bare GL names with no
// destructor, so a growing vector may move entries about, and release must delete the objects
// explicitly.
struct GpuMesh {
    GLuint vao = 0, positions = 0, normals = 0, indices = 0;
    GLsizei count = 0;
    std::uint64_t revision = 0;
    bool hasNormals = false;
    bool indicesValid = false;
    // Room in the buffers (elements), so a mesh that grows in place uploads only what it added.
    std::size_t positionRoom = 0, indexRoom = 0;
};

}  // namespace

// GL names and cached state for one context. GL ignores a uniform set at location -1, so one that
// the shader compiler dropped does no harm.
struct GlRenderer::Impl {
    GLuint meshProgram = 0, paintProgram = 0;
    GLint uOutline = -1;
    GLint uModel = -1, uViewProj = -1, uNormalMat = -1, uColor = -1, uLit = -1, uLightDir = -1, uViewDir = -1;
    GLint uScreen = -1, uAtlas = -1, uOrigin = -1;
    GLuint paintVao = 0, paintVbo = 0;
    GLsizeiptr paintCapacity = 0;
    GLuint atlasTex = 0;
    // Zero also means the texture has no storage yet, which makes drawPaint send the whole atlas.
    unsigned atlasRevision = 0;
    int x = 0, y = 0, width = 1, height = 1;
    // Indexed by the render system's primitive index, so renderers of one primitive share its
    // buffers; slots is indexed by a renderer's gpuSlot.
    std::vector<GpuMesh> primitives;
    std::vector<GpuMesh> slots;
    std::vector<std::pair<float, MeshRenderer*>> transparent;

    // Brings G up to date with M. The short path is open when the mesh reports no whole change and
    // both arrays fit the room already allocated; otherwise the buffers are allocated again under
    // the same names.
    void upload(GpuMesh& g, const Mesh& m) {
        const std::size_t np = m.positions().size(), ni = m.indices().size();
        const Mesh::Changes changes = g.vao ? m.changedSince(g.revision) : Mesh::Changes{};
        if (!changes.whole && np <= g.positionRoom && ni <= g.indexRoom) {
            uploadChanged(g, m, changes);
            return;
        }
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.positions);
            glGenBuffers(1, &g.normals);
            glGenBuffers(1, &g.indices);
        }
        glBindVertexArray(g.vao);
        // The buffers get the room the mesh has reserved, so growing it later needs no new ones.
        g.positionRoom = std::max(np, m.positions().capacity());
        g.indexRoom = std::max(ni, m.indices().capacity());
        glBindBuffer(GL_ARRAY_BUFFER, g.positions);
        // Allocated empty and then filled, since the reserved part of the vector must not be read:
        // 100 positions with a capacity of 256 allocate 3072 bytes and fill 1200.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.positionRoom * sizeof(glm::vec3)), nullptr, GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(np * sizeof(glm::vec3)), m.positions().data());
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
        g.hasNormals = m.hasNormals();
        if (g.hasNormals) {
            glBindBuffer(GL_ARRAY_BUFFER, g.normals);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.normals().size() * sizeof(glm::vec3)), m.normals().data(),
                         GL_STATIC_DRAW);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
        } else {
            glDisableVertexAttribArray(1);
        }
        // The bound vertex array stores this binding, so drawOne and uploadChanged get the index
        // buffer by binding the vertex array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indexRoom * sizeof(std::uint32_t)), nullptr, GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(ni * sizeof(std::uint32_t)), m.indices().data());
        g.indicesValid = m.valid();
        // A count of 0 makes drawOne skip the mesh, so a bad index never reaches the driver.
        g.count = g.indicesValid ? GLsizei(ni) : 0;
        g.revision = m.revision();
        glBindVertexArray(0);
    }

    // Only the tail that changed since the upload G holds (a growing ribbon: its newest segment).
    void uploadChanged(GpuMesh& g, const Mesh& m, const Mesh::Changes& changes) {
        const std::size_t np = m.positions().size(), ni = m.indices().size();
        glBindVertexArray(g.vao);
        // The vertex array does not hold the GL_ARRAY_BUFFER binding, so it is bound by hand; the
        // index buffer below comes with the vertex array. If 100 of 104 positions are unchanged,
        // 48 bytes go up at offset 1200.
        if (changes.firstPosition < np) {
            glBindBuffer(GL_ARRAY_BUFFER, g.positions);
            glBufferSubData(GL_ARRAY_BUFFER, GLsizeiptr(changes.firstPosition * sizeof(glm::vec3)),
                            GLsizeiptr((np - changes.firstPosition) * sizeof(glm::vec3)),
                            m.positions().data() + changes.firstPosition);
        }
        if (changes.firstIndex < ni) {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(changes.firstIndex * sizeof(std::uint32_t)),
                            GLsizeiptr((ni - changes.firstIndex) * sizeof(std::uint32_t)),
                            m.indices().data() + changes.firstIndex);
        }
        // Positions never shrink in place, so indices that were in range still are.
        if (g.indicesValid) {
            for (std::size_t i = changes.firstIndex; i < ni && g.indicesValid; ++i)
                g.indicesValid = m.indices()[i] < np;
        } else {
            // The bad index may lie before the changed tail, or new positions may have brought it
            // into range, so the whole mesh is checked again.
            g.indicesValid = m.valid();
        }
        g.count = g.indicesValid ? GLsizei(ni) : 0;
        g.revision = m.revision();
        glBindVertexArray(0);
    }

    // Finds the buffers for a renderer's mesh, which must not be null, and uploads if the
    // revisions differ. The result points into a vector that a later call may resize, so use it
    // before asking for the next. It is null when the mesh is no known primitive and the renderer
    // has no slot.
    GpuMesh* gpuFor(MeshRenderer& r, RenderSystem& system) {
        const Mesh& m = *r.mesh();
        GpuMesh* g = nullptr;
        int prim = r.sharedMesh() ? system.primitiveIndex(&m) : -1;
        if (prim >= 0) {
            if (primitives.size() <= std::size_t(prim)) primitives.resize(std::size_t(prim) + 1);
            g = &primitives[std::size_t(prim)];
        } else {
            if (r.gpuSlot < 0) return nullptr;
            if (slots.size() <= std::size_t(r.gpuSlot)) slots.resize(std::size_t(r.gpuSlot) + 1);
            g = &slots[std::size_t(r.gpuSlot)];
        }
        if (g->revision != m.revision()) upload(*g, m);
        return g;
    }

    // Expects the mesh program in use with its camera uniforms set. BOX marks the unit box, the
    // shape whose edges at 0.5 the outline code measures from.
    void drawOne(MeshRenderer& r, GpuMesh& g, bool box) {
        if (g.count == 0) return;
        const glm::mat4 model = r.transform().localToWorld();
        // The inverse transpose keeps normals at right angles to the surface under uneven scale:
        // with scale (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0), and the fragment shader
        // restores its length.
        const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(model)));
        const glm::vec4 c = r.material().drawColor();
        glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix3fv(uNormalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
        glUniform4f(uColor, c.r, c.g, c.b, c.a);
        glUniform1f(uLit, r.material().lit ? 1.0f : 0.0f);
        glUniform1f(uOutline, box && r.material().outline ? 1.0f : 0.0f);
        glBindVertexArray(g.vao);
        // With the array disabled the shader reads this constant, whose zero length selects the
        // flat normal. It is context state, not part of the vertex array, so it is set for each
        // such draw.
        if (!g.hasNormals) glVertexAttrib3f(1, 0.0f, 0.0f, 0.0f);
        glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

// GL objects are not deleted here: the world may outlive the context it drew with, and
// destroying the context frees everything made in it.
GlRenderer::~GlRenderer() = default;

// On failure, a program already linked stays in impl_, where release finds it.
bool GlRenderer::init(std::string& error) {
    Impl& m = *impl_;
    m.meshProgram = link(kMeshVs, kMeshFs, error);
    if (!m.meshProgram) return false;
    m.paintProgram = link(kPaintVs, kPaintFs, error);
    if (!m.paintProgram) return false;
    m.uModel = glGetUniformLocation(m.meshProgram, "uModel");
    m.uViewProj = glGetUniformLocation(m.meshProgram, "uViewProj");
    m.uNormalMat = glGetUniformLocation(m.meshProgram, "uNormalMat");
    m.uColor = glGetUniformLocation(m.meshProgram, "uColor");
    m.uLit = glGetUniformLocation(m.meshProgram, "uLit");
    m.uOutline = glGetUniformLocation(m.meshProgram, "uOutline");
    m.uLightDir = glGetUniformLocation(m.meshProgram, "uLightDir");
    m.uViewDir = glGetUniformLocation(m.meshProgram, "uViewDir");
    m.uScreen = glGetUniformLocation(m.paintProgram, "uScreen");
    m.uAtlas = glGetUniformLocation(m.paintProgram, "uAtlas");
    m.uOrigin = glGetUniformLocation(m.paintProgram, "uOrigin");

    glGenVertexArrays(1, &m.paintVao);
    glGenBuffers(1, &m.paintVbo);
    glBindVertexArray(m.paintVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.paintVbo);
    const GLsizei stride = sizeof(PaintVertex);
    glEnableVertexAttribArray(0);
    // Each pointer call records the buffer bound at that moment, so drawPaint can reallocate the
    // same buffer and leave this layout alone. The locations must match kPaintVs.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PaintVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PaintVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PaintVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PaintVertex, shape)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(PaintVertex, clip)));
    glBindVertexArray(0);

    glGenTextures(1, &m.atlasTex);
    glBindTexture(GL_TEXTURE_2D, m.atlasTex);
    // The default minifying filter needs mipmaps, which are not made here, and the texture would
    // count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

void GlRenderer::beginFrame(int width, int height) { beginFrame(0, 0, width, height, false); }

void GlRenderer::beginFrame(int x, int y, int width, int height, bool scissor) {
    impl_->x = x;
    impl_->y = y;
    // At least 1, because the paint shader divides by this size.
    impl_->width = std::max(1, width);
    impl_->height = std::max(1, height);
    glViewport(x, y, impl_->width, impl_->height);
    // The viewport does not limit glClear; only the scissor box does. The test is switched off
    // otherwise, since the state outlasts a frame.
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, impl_->width, impl_->height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // Both sides of a face are drawn, which is why the mesh shader turns normals toward the
    // viewer.
    glDisable(GL_CULL_FACE);
}

void GlRenderer::release() {
    Impl& m = *impl_;
    auto freeMesh = [](GpuMesh& g) {
        if (!g.vao) return;
        glDeleteVertexArrays(1, &g.vao);
        const GLuint buffers[] = {g.positions, g.normals, g.indices};
        glDeleteBuffers(3, buffers);
        g = GpuMesh{};
    };
    for (auto& g : m.primitives) freeMesh(g);
    for (auto& g : m.slots) freeMesh(g);
    m.primitives.clear();
    m.slots.clear();
    if (m.paintVao) glDeleteVertexArrays(1, &m.paintVao);
    if (m.paintVbo) glDeleteBuffers(1, &m.paintVbo);
    if (m.atlasTex) glDeleteTextures(1, &m.atlasTex);
    if (m.meshProgram) glDeleteProgram(m.meshProgram);
    if (m.paintProgram) glDeleteProgram(m.paintProgram);
    // This also resets the paint capacity and atlas revision, so after the next init the buffer is
    // allocated and the whole atlas sent again.
    impl_ = std::make_unique<Impl>();
}

void GlRenderer::clear(const glm::vec4& color, bool colorToo) {
    // glClear leaves the depth buffer untouched while depth writes are off.
    glDepthMask(GL_TRUE);
    if (colorToo) {
        glClearColor(color.r, color.g, color.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
}

void GlRenderer::drawMeshes(const Camera& camera, const std::vector<MeshRenderer*>& renderers,
                            RenderSystem& system) {
    Impl& m = *impl_;
    const glm::mat4 vp = camera.viewProjection();
    const glm::mat4 view = camera.viewMatrix();
    const Transform& ct = camera.transform();
    const glm::vec3 fwd = ct.forward(), up = ct.up(), right = ct.right();
    // The light comes from the camera's side, above and a little to the left.
    const glm::vec3 light = glm::normalize(fwd - up * 0.75f + right * 0.35f);

    glUseProgram(m.meshProgram);
    glUniformMatrix4fv(m.uViewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3f(m.uLightDir, light.x, light.y, light.z);
    glUniform3f(m.uViewDir, fwd.x, fwd.y, fwd.z);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);

    const std::shared_ptr<Mesh>& box = system.boxPrimitive();
    m.transparent.clear();
    for (MeshRenderer* r : renderers) {
        // The layer is kept to 0..31 so the shift stays within the mask's bits; layer 2 tests the
        // bit of value 4.
        if (!r->shown() || !(camera.cullingMask & (1 << (r->object().layer() & 31)))) continue;
        if (r->material().transparent()) {
            const glm::vec3 p = r->transform().position();
            // Held back until the opaque meshes are in the depth buffer. The sort key is the
            // view-space z of the object's origin, one value for the whole mesh.
            m.transparent.emplace_back((view * glm::vec4(p, 1.0f)).z, r);
            continue;
        }
        if (GpuMesh* g = m.gpuFor(*r, system)) m.drawOne(*r, *g, r->sharedMesh() && r->mesh() == box);
    }
    if (!m.transparent.empty()) {
        std::sort(m.transparent.begin(), m.transparent.end(),
                  [](const auto& a, const auto& b) { return a.first > b.first; });
        glEnable(GL_BLEND);
        // Alpha has its own factors so that an opaque target stays opaque: source alpha 0.5 over 1
        // gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // See-through meshes are tested against the opaque ones but write no depth, so they do not
        // hide one another.
        glDepthMask(GL_FALSE);
        glUseProgram(m.meshProgram);
        for (auto& [z, r] : m.transparent)
            if (GpuMesh* g = m.gpuFor(*r, system)) m.drawOne(*r, *g, r->sharedMesh() && r->mesh() == box);
        glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);
}

void GlRenderer::drawPaint(const Painter& painter, PaintLayer layer, SpriteAtlas& atlas) {
    Impl& m = *impl_;
    const auto& verts = painter.vertices(layer);
    if (verts.empty()) return;
    glBindTexture(GL_TEXTURE_2D, m.atlasTex);
    // Comparing revisions lets later layers reuse an upload. An empty layer has already returned,
    // so atlas changes wait for one with something to draw.
    if (m.atlasRevision != atlas.revision()) {
        // Texels are one byte each; with the default alignment of 4, a row 1022 wide would be read
        // as 1024 bytes and the picture would slant.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        int y0 = 0, y1 = 0;
        const bool dirty = atlas.takeDirtyRows(y0, y1);
        if (m.atlasRevision == 0) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                         atlas.pixels().data());
        } else if (dirty) {  // only the shelves that took new glyphs
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, atlas.width(), y1 - y0, GL_RED, GL_UNSIGNED_BYTE,
                            atlas.pixels().data() + std::size_t(y0) * std::size_t(atlas.width()));
        }
        m.atlasRevision = atlas.revision();
    }
    glUseProgram(m.paintProgram);
    glUniform2f(m.uScreen, float(m.width), float(m.height));
    glUniform2f(m.uOrigin, float(m.x), float(m.y));
    glUniform1i(m.uAtlas, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m.paintVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.paintVbo);
    const auto bytes = GLsizeiptr(verts.size() * sizeof(PaintVertex));
    if (bytes > m.paintCapacity) {
        // At least doubling keeps reallocations rare: from 10000 bytes, a need of 12000 gives
        // 20000 and a need of 30000 gives 30000.
        m.paintCapacity = std::max<GLsizeiptr>(bytes, m.paintCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, m.paintCapacity, nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts.data());
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Nearer meshes hide world paint, while other layers cover whatever is there. Neither writes
    // depth, so later triangles of a layer blend over earlier ones.
    if (layer == PaintLayer::World) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

}  // namespace engine
