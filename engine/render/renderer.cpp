// engine/render/renderer.cpp
// The OpenGL 3.3 core renderer: four small programs (sky, lit meshes,
// billboards, 2D), the built-in meshes in one vertex buffer, a glyph atlas
// filled on demand, and the PNG screenshot. GL entry points come from
// libOpenGL (GLVND), which dispatches to the current context.
#include "engine/render/renderer.h"

#ifdef __EMSCRIPTEN__
// In the browser the same calls go to WebGL2 (OpenGL ES 3.0).
#include <GLES3/gl3.h>
#else
// Collects draw calls into batches and sends them to GL in an order that looks as if each had been
// drawn at once. Meshes wait in a queue and 2D quads in a vertex list; starting one kind flushes
// the other, so at most one of them holds anything. A frame runs from BeginFrame through the
// camera, light and fog setters and the draws to EndFrame, which flushes the rest and resolves
// multisampling. Init has to succeed first, and the same GL context must be current in all calls,
// the destructor included.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

#include "engine/render/font.h"
#include "engine/render/mesh_builder.h"

namespace rs {

namespace {

// ---------------------------------------------------------------- shaders

constexpr const char* kSkyVs = R"(#version 330 core
out float vT;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vT = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
// vT is 0 at the bottom of the screen and 1 at its top, so the gradient is fixed to the screen and
// does not turn with the camera. Halfway up, the two colours mix evenly.
constexpr const char* kSkyFs = R"(#version 330 core
in float vT;
uniform vec4 uTop;
uniform vec4 uBottom;
out vec4 oColor;
void main() { oColor = vec4(mix(uBottom.rgb, uTop.rgb, clamp(vT, 0.0, 1.0)), 1.0); }
)";

// Meshes are drawn instanced: each instance carries its model matrix, the
// matrix for its normals, its colour and its style (squash, unlit).
constexpr const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec3 aNormal0;
layout(location = 7) in vec3 aNormal1;
layout(location = 8) in vec3 aNormal2;
layout(location = 9) in vec4 aColor;
layout(location = 10) in vec2 aStyle;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
out vec3 vNormal;
out vec4 vColor;
out float vUnlit;
out vec3 vWorld;
out vec4 vShadow;
void main() {
    // The squash scales local Y; normals take the inverse scale.
    float keep = clamp(1.0 - aStyle.x, 0.0, 1.0);
    vec3 p = vec3(aPosition.x, aPosition.y * keep, aPosition.z);
    vec3 n = vec3(aNormal.x, aNormal.y / max(keep, 0.02), aNormal.z);
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vNormal = mat3(aNormal0, aNormal1, aNormal2) * n;
    vColor = aColor;
    vUnlit = aStyle.y;
    vec4 world = model * vec4(p, 1.0);
    vWorld = world.xyz;
    // Looked up a little off the surface, along its normal, so a face does
    // not shadow itself.
    vShadow = uShadowMatrix * vec4(world.xyz + normalize(vNormal) * uShadowNormalOffset, 1.0);
    gl_Position = uViewProjection * world;
}
)";
// Fog from 40 to 140 m arrives as start 40 and factor 0.01, so a surface 90 m away is half fogged.
// Light is capped at 1 before the fog is mixed in; a brighter value would still shine through
// dense fog. A sideways normal takes half of each ambient colour. Points outside the shadow map
// count as lit.
constexpr const char* kMeshFs = R"(#version 330 core
precision highp float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec4 vColor;
in float vUnlit;
in vec3 vWorld;
in vec4 vShadow;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uGroundAmbient;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowFade;  // distance from the eye where shadows start to fade, 1 / the fade's length
uniform vec3 uEye;
uniform vec3 uFog;  // start, 1 / (end - start), on (1) or off (0)
uniform vec3 uFogColor;
out vec4 oColor;

// 0 in full sun .. 1 in full shadow. Each lookup compares and blends 2x2
// texels; four of them half a texel apart filter the edge over 3x3 texels.
float Shadowed() {
    vec3 s = vShadow.xyz;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 0.0;
    vec2 h = uShadowTexel * 0.5;
    float lit = texture(uShadowMap, vec3(s.xy + vec2(-h.x, -h.y), s.z)) +
                texture(uShadowMap, vec3(s.xy + vec2(h.x, -h.y), s.z)) +
                texture(uShadowMap, vec3(s.xy + vec2(-h.x, h.y), s.z)) +
                texture(uShadowMap, vec3(s.xy + vec2(h.x, h.y), s.z));
    return 1.0 - lit * 0.25;
}

void main() {
    float dist = distance(vWorld, uEye);
    float fogged = uFog.z > 0.5 ? clamp((dist - uFog.x) * uFog.y, 0.0, 1.0) : 0.0;
    // Wholly in the fog: nothing of the surface shows, so it is not lit.
    if (fogged >= 1.0) {
        oColor = vec4(uFogColor, vColor.a);
        return;
    }
    vec3 rgb = vColor.rgb;
    if (vUnlit < 0.5) {
        vec3 n = normalize(vNormal);
        float lambert = max(dot(n, uToLight), 0.0);
        float sun = lambert;
        // Shadows only where the sun shines on the face and within the
        // shadow's reach (faded out towards its end, so it has no edge).
        float shade = uShadowStrength * clamp(1.0 - (dist - uShadowFade.x) * uShadowFade.y, 0.0, 1.0);
        if (lambert > 0.0 && shade > 0.0) sun *= 1.0 - shade * Shadowed();
        vec3 ambient = mix(uGroundAmbient, uAmbient, n.y * 0.5 + 0.5);
        rgb *= ambient + uLightColor * sun;
    }
    rgb = min(rgb, vec3(1.0));
    oColor = vec4(mix(rgb, uFogColor, fogged), vColor.a);
}
)";

// The shadow map's depth pass: the same instances seen from the sun.
constexpr const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 10) in vec2 aStyle;
uniform mat4 uLightViewProjection;
void main() {
    float keep = clamp(1.0 - aStyle.x, 0.0, 1.0);
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    gl_Position = uLightViewProjection * (model * vec4(aPosition.x, aPosition.y * keep, aPosition.z, 1.0));
}
)";
// The shadow framebuffer has no colour buffer, so this output goes nowhere; the pass is run for
// its depth.
constexpr const char* kShadowFs = R"(#version 330 core
precision highp float;
out vec4 oColor;
void main() { oColor = vec4(1.0); }
)";

// Positions arrive in world space, worked out on the CPU, so there is no model matrix.
constexpr const char* kBillboardVs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";
// A disc is cut from the quad by its distance from the centre: full strength up to 0.55, gone at
// 1. The quad's corners lie at about 1.41 and are discarded.
constexpr const char* kBillboardFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform int uDisc;
uniform sampler2D uTexture;
out vec4 oColor;
void main() {
    vec4 c = vColor * texture(uTexture, vUv);
    if (uDisc != 0) {
        float r = length(vUv * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.55, 1.0, r);
    }
    if (c.a <= 0.0) discard;
    oColor = c;
}
)";

// Positions are pixels from the bottom-left corner of the frame: on a screen 1920 wide, x = 0
// lands at -1, 960 at 0 and 1920 at 1.
constexpr const char* kUiVs = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aMode;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out float vMode;
void main() {
    vUv = aUv;
    vColor = aColor;
    vMode = aMode;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// The mode is a vertex attribute rather than a uniform, so text and images can share one draw. The
// atlas holds coverage in its red channel, which scales the text's alpha.
constexpr const char* kUiFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in float vMode;
uniform sampler2D uImage;
uniform sampler2D uAtlas;
out vec4 oColor;
void main() {
    if (vMode < 0.5)
        oColor = texture(uImage, vUv) * vColor;
    else
        oColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// The programs are written once, in GLSL 3.30; the first line of each is its
// version line, replaced here by the one of the context: GLSL ES 3.00 with
// default precisions on WebGL2.
#ifdef __EMSCRIPTEN__
constexpr const char* kShaderPrelude = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
constexpr int kNeededGlVersion = 30;  // OpenGL ES 3.0
#else
constexpr const char* kShaderPrelude = "#version 330 core\n";
// Compared in Init with major * 10 + minor, so a 4.1 context counts as 41.
constexpr int kNeededGlVersion = 33;
#endif

// Returns 0 with the compiler's log in `error` on failure; otherwise the caller owns the shader.
GLuint CompileShader(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    if (std::strncmp(source, "#version", 8) == 0)
        if (const char* eol = std::strchr(source, '\n')) source = eol + 1;
    // The prelude goes first because GLSL wants the version line ahead of everything else.
    const char* parts[2] = {kShaderPrelude, source};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled and read one byte short, so the log ends in a terminator even when it is cut
        // off.
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns 0 and sets `error` when a stage does not compile or the link fails, with the shaders
// made so far deleted.
GLuint LinkProgram(const char* vs, const char* fs, std::string& error) {
    GLuint v = CompileShader(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = CompileShader(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// A 2D vertex, 24 bytes. The attribute pointers in BuildDynamicBuffers read these fields by offset
// and type, so a change here needs one there.
struct UiVertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
    float mode;  // 0 image, 1 text
};

// A billboard or world quad vertex in world space, read through its own pointers in
// BuildDynamicBuffers.
struct BillboardVertex {
    float x, y, z, u, v;
    uint8_t r, g, b, a;
};

// One mesh instance as the mesh programs read it (attribute locations 2..10).
struct MeshInstance {
    // Column by column, as GLM stores it; the shader reads the columns as four attributes.
    float model[16];
    float normal[9];
    float color[4];
    // squash and unlit must stay next to each other in this order: the shader reads them as one
    // vec2.
    float squash;
    float unlit;
};

// Values outside 0..1 are clamped and the rest rounded to the nearest step: 0.5 gives 128.
uint8_t ToByte(float c) { return uint8_t(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

// A glyph bitmap's place in the atlas.
struct AtlasGlyph {
    // Texture coordinates of the bitmap's corners. v0 belongs to the glyph's top, since its rows
    // are stored top first.
    float u0, v0, u1, v1;
    int width, height, left, top;
    // The size in pixels the bitmap was made at; the measures above are for this size and are
    // scaled when the text is drawn at another.
    float rasterSize;
};

// Texels along each side of the square atlas.
constexpr int kAtlasSize = 1024;
constexpr float kMaxRasterSize = 160;  // larger text scales the 160 px bitmaps up

}  // namespace

const char* MeshKindName(MeshKind kind) {
    switch (kind) {
        case MeshKind::Cube:
            return "Cube";
        case MeshKind::Sphere:
            return "Sphere";
        case MeshKind::Capsule:
            return "Capsule";
        case MeshKind::Cylinder:
            return "Cylinder";
        case MeshKind::Plane:
            return "Plane";
        case MeshKind::Quad:
            return "Quad";
        case MeshKind::Cone:
            return "Cone";
        case MeshKind::RoundedBox:
            return "RoundedBox";
    }
    return "?";
}

// The inverse of the camera's placement: first move the eye to the origin, then turn back. The
// conjugate is the inverse only of a unit quaternion, hence the normalize.
Mat4 ViewMatrix(const Vec3& position, const Quat& rotation) {
    Mat4 r = glm::mat4_cast(glm::conjugate(glm::normalize(rotation)));
    return r * glm::translate(Mat4(1.0f), -position);
}

// Left-handed, with depth running from -1 at the near plane to 1 at the far one as GL clips it.
// The near plane must lie above 0 and the aspect, width over height, must not be 0.
Mat4 PerspectiveMatrix(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    return glm::perspectiveLH_NO(fovYDegrees * kDeg2Rad, aspect, nearPlane, farPlane);
}

// Half the width follows from the aspect: a half height of 5 at an aspect of 2 shows 20 by 10
// units.
Mat4 OrthographicMatrix(float halfHeight, float aspect, float nearPlane, float farPlane) {
    float hw = halfHeight * aspect;
    return glm::orthoLH_NO(-hw, hw, -halfHeight, halfHeight, nearPlane, farPlane);
}

struct Renderer::Impl {
    // Programs and their uniforms.
    GLuint skyProgram = 0, meshProgram = 0, shadowProgram = 0, billboardProgram = 0, uiProgram = 0;
    // A location of -1 means not found, and GL ignores values set to it.
    GLint skyTop = -1, skyBottom = -1;
    GLint meshViewProjection = -1, meshToLight = -1, meshLightColor = -1, meshAmbient = -1,
          meshGroundAmbient = -1, meshShadowMatrix = -1, meshShadowNormalOffset = -1, meshShadowStrength = -1,
          meshShadowTexel = -1, meshShadowMap = -1, meshShadowFade = -1, meshEye = -1, meshFog = -1, meshFogColor = -1;
    GLint shadowLightViewProjection = -1;
    GLint billboardViewProjection = -1, billboardDisc = -1, billboardTexture = -1;
    GLint uiScreen = -1, uiImage = -1, uiAtlas = -1;

    // Geometry.
    GLuint emptyVao = 0;
    GLuint meshVao = 0, meshVbo = 0, meshIbo = 0;
    struct MeshRange {
        GLsizei count = 0;
        size_t offset = 0;  // bytes into the index buffer
    };
    // Where each kind's triangles lie in the shared index buffer, indexed by MeshKind and filled
    // once by BuildMeshes.
    std::array<MeshRange, kMeshKindCount> meshRanges{};
    std::array<MeshRange, kMeshKindCount> shadowRanges{};  // the coarse meshes of the shadow pass
    // Meshes queued since the last flush, and their instance buffer.
    struct Queued {
        MeshInstance instance;
        float depth;  // of its origin from the camera, for near-to-far order
        MeshKind kind;
        bool mirrored;  // the model matrix flips handedness (front faces turn)
        bool blended;
    };
    // In call order. FlushMeshes empties it, and BeginFrame drops what an unfinished frame left.
    std::vector<Queued> queue;
    std::vector<uint32_t> order;  // opaque queue entries sorted by batch
    // Runs parallel to `order`: instances[i] is the instance of queue[order[i]], so a range in one
    // is the same range in the other.
    std::vector<MeshInstance> instances;
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;  // instances

    // The sun's shadow map and the camera it is drawn with.
    GLuint shadowFbo = 0, shadowTexture = 0;
    int shadowMapSize = 1024;
    Mat4 shadowMatrix{0.0f};  // world to shadow-map texture space (0..1 in x, y, depth)
    float shadowTexelWorld = 0;  // metres per shadow-map texel

    // The multisampled frame, resolved into targetFbo at EndFrame.
    int samples = 1;
    GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
    int msaaWidth = 0, msaaHeight = 0;
    // The framebuffer the caller had bound when the frame began; 0 is the context's own.
    GLint targetFbo = 0;
    GLuint billboardVao = 0, billboardVbo = 0;
    size_t billboardCapacity = 0;  // vertices
    std::vector<BillboardVertex> billboardVertices;
    GLuint uiVao = 0, uiVbo = 0;
    size_t uiCapacity = 0;
    std::vector<UiVertex> uiVertices;
    // The image texture of the quads in uiVertices; 0 until one is chosen, and then drawn as
    // white.
    GLuint uiBatchTexture = 0;

    // Textures.
    GLuint whiteTexture = 0;
    GLuint atlasTexture = 0;
    // Textures made by CreateTexture and not yet destroyed; the destructor frees those left.
    std::vector<GLuint> ownedTextures;

    // Text.
    Font font;
    TextLayouter layouter;
    std::string fontPath;
    // Why there is no font. A missing font does not fail Init.
    std::string fontError;
    // Keyed by glyph index and raster size together, so one glyph has an entry for each size it is
    // drawn at.
    std::unordered_map<uint64_t, AtlasGlyph> atlas;
    // Where the next bitmap goes. Rows are filled left to right and are as high as their tallest
    // bitmap.
    int atlasX = 1, atlasY = 1, atlasRowHeight = 0;
    std::vector<uint8_t> glyphPixels;

    // Frame state.
    int width = 1, height = 1;
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Mat4 viewProjection{1.0f};
    DirectionalLight light;
    Fog fog;
    Vec3 eye{0, 0, 0};
    // Set whenever the camera, light or fog changes; SetFrameUniforms then recomputes what depends
    // on them.
    bool frameUniformsDirty = true;
    // `stats` counts the frame under way; EndFrame copies it to `lastStats`, so readers see a
    // finished frame's counts.
    RenderStats stats, lastStats;
    std::string glDescription;

    // Also runs after a failed Init, with some names still 0; GL ignores 0 in these delete calls.
    ~Impl() {
        for (GLuint p : {skyProgram, meshProgram, shadowProgram, billboardProgram, uiProgram})
            if (p) glDeleteProgram(p);
        GLuint vaos[] = {emptyVao, meshVao, billboardVao, uiVao};
        glDeleteVertexArrays(4, vaos);
        GLuint buffers[] = {meshVbo, meshIbo, instanceVbo, billboardVbo, uiVbo};
        glDeleteBuffers(5, buffers);
        GLuint fbos[] = {shadowFbo, msaaFbo};
        glDeleteFramebuffers(2, fbos);
        GLuint rbs[] = {msaaColor, msaaDepth};
        glDeleteRenderbuffers(2, rbs);
        glDeleteTextures(1, &shadowTexture);
        glDeleteTextures(1, &whiteTexture);
        glDeleteTextures(1, &atlasTexture);
        if (!ownedTextures.empty()) glDeleteTextures(GLsizei(ownedTextures.size()), ownedTextures.data());
    }

    // Returns false with a reason in `error` when the context is too old or a program, the shadow
    // map or another GL object cannot be made. What was created by then is freed by the
    // destructor.
    bool Init(const RendererOptions& options, std::string& error) {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        if (major * 10 + minor < kNeededGlVersion) {
            error = std::string(kNeededGlVersion == 33 ? "OpenGL 3.3" : "OpenGL ES 3.0") +
                    " is needed, the context has " + std::to_string(major) + "." +
                    std::to_string(minor);
            return false;
        }
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        // Kept for callers, and searched below for the names of software rasterisers.
        glDescription = std::string(version ? version : "?") + ", " + (renderer ? renderer : "?");

        if (!(skyProgram = LinkProgram(kSkyVs, kSkyFs, error))) return false;
        if (!(meshProgram = LinkProgram(kMeshVs, kMeshFs, error))) return false;
        if (!(shadowProgram = LinkProgram(kShadowVs, kShadowFs, error))) return false;
        if (!(billboardProgram = LinkProgram(kBillboardVs, kBillboardFs, error))) return false;
        if (!(uiProgram = LinkProgram(kUiVs, kUiFs, error))) return false;
        skyTop = glGetUniformLocation(skyProgram, "uTop");
        skyBottom = glGetUniformLocation(skyProgram, "uBottom");
        meshViewProjection = glGetUniformLocation(meshProgram, "uViewProjection");
        meshToLight = glGetUniformLocation(meshProgram, "uToLight");
        meshLightColor = glGetUniformLocation(meshProgram, "uLightColor");
        meshAmbient = glGetUniformLocation(meshProgram, "uAmbient");
        meshGroundAmbient = glGetUniformLocation(meshProgram, "uGroundAmbient");
        meshShadowMatrix = glGetUniformLocation(meshProgram, "uShadowMatrix");
        meshShadowNormalOffset = glGetUniformLocation(meshProgram, "uShadowNormalOffset");
        meshShadowStrength = glGetUniformLocation(meshProgram, "uShadowStrength");
        meshShadowTexel = glGetUniformLocation(meshProgram, "uShadowTexel");
        meshShadowMap = glGetUniformLocation(meshProgram, "uShadowMap");
        meshShadowFade = glGetUniformLocation(meshProgram, "uShadowFade");
        meshEye = glGetUniformLocation(meshProgram, "uEye");
        meshFog = glGetUniformLocation(meshProgram, "uFog");
        meshFogColor = glGetUniformLocation(meshProgram, "uFogColor");
        // glUniform acts on the program in use, so each program is bound before its samplers get
        // their units. The units stay with the program and need no setting per frame.
        glUseProgram(meshProgram);
        glUniform1i(meshShadowMap, 2);  // unit 2, clear of the 2D units
        shadowLightViewProjection = glGetUniformLocation(shadowProgram, "uLightViewProjection");
        billboardViewProjection = glGetUniformLocation(billboardProgram, "uViewProjection");
        billboardDisc = glGetUniformLocation(billboardProgram, "uDisc");
        billboardTexture = glGetUniformLocation(billboardProgram, "uTexture");
        glUseProgram(billboardProgram);
        glUniform1i(billboardTexture, 0);
        uiScreen = glGetUniformLocation(uiProgram, "uScreen");
        uiImage = glGetUniformLocation(uiProgram, "uImage");
        uiAtlas = glGetUniformLocation(uiProgram, "uAtlas");
        glUseProgram(uiProgram);
        glUniform1i(uiImage, 0);
        glUniform1i(uiAtlas, 1);
        glUseProgram(0);

        glGenVertexArrays(1, &emptyVao);
        BuildMeshes();
        BuildDynamicBuffers();
        if (!BuildShadowMap(std::clamp(options.shadowMapSize, 64, 4096), error)) return false;
        GLint maxSamples = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // A request of 0 or less means one sample, and one above the device's limit is lowered to
        // it.
        samples = std::clamp(options.multisample, 1, std::max(int(maxSamples), 1));
        // A software rasteriser (Mesa's llvmpipe, softpipe) pays for every
        // sample on the CPU: 4 samples made the start scene's frame about 4x
        // slower there, so it draws single-sampled.
        for (const char* software : {"llvmpipe", "softpipe", "swrast"})
            if (glDescription.find(software) != std::string::npos) samples = 1;
#ifdef __EMSCRIPTEN__
        // WebGL2 resolves a multisampled frame into the page's canvas only when
        // both formats match exactly, which the canvas does not promise: the
        // page draws single-sampled.
        samples = 1;
#endif
        queue.reserve(512);
        order.reserve(512);
        instances.reserve(512);

        // Draws without an image use this texture: multiplying by white leaves the colour alone,
        // so they need no shader of their own.
        const uint8_t white[4] = {255, 255, 255, 255};
        whiteTexture = MakeTexture(1, 1, GL_RGBA8, GL_RGBA, white, false);
        glGenTextures(1, &atlasTexture);
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
        // Zeros read as no coverage, so texels that no glyph has filled yet show nothing.
        std::vector<uint8_t> zero(size_t(kAtlasSize) * kAtlasSize, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     zero.data());
        SetSampling(true);

        fontPath = FindFontPath(options.fontPath);
        if (fontPath.empty()) {
            fontError =
                options.fontPath.empty()
                    ? "no font: DejaVu Sans is not installed (fonts-dejavu-core) and RAILSHOT_FONT is unset"
                    : "no font at " + options.fontPath;
        } else {
            // A failed load leaves its reason in fontError while Init goes on; without a loaded
            // font DrawText returns at once.
            font.Load(fontPath, fontError);
        }
        uiVertices.reserve(6 * 2048);
        billboardVertices.reserve(6 * 1024);
        atlas.reserve(512);

        // GL keeps an error until it is read, so one check at the end covers the setup calls
        // above. An error left unread before Init would show up here as well.
        GLenum glError = glGetError();
        if (glError != GL_NO_ERROR) {
            error = "OpenGL error " + std::to_string(glError) + " while setting up the renderer";
            return false;
        }
        return true;
    }

    // Applies to the texture bound on the active unit, so the caller binds it first. The minifying
    // filter must be set: GL's default wants mipmaps, and none are made here.
    static void SetSampling(bool smooth) {
        GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    // Leaves the new texture bound on the active unit; the caller owns it.
    static GLuint MakeTexture(int w, int h, GLint internalFormat, GLenum format, const uint8_t* pixels,
                              bool smooth) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        // Rows are packed without padding. GL assumes rows aligned to 4 bytes unless told
        // otherwise, which would shear a one-channel image of odd width.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
        SetSampling(smooth);
        return t;
    }

    // Puts the fine and the coarse version of each mesh into one vertex and one index buffer, so
    // changing the mesh between draws needs no new binding.
    void BuildMeshes() {
        std::vector<MeshVertex> vertices;
        std::vector<uint32_t> indices;
        auto add = [&](const MeshData& m, MeshRange& range) {
            // Taken before the vertices are appended, because the mesh's own indices count from 0.
            // After a first mesh of 24 vertices and 36 indices, the next starts at base 24 and
            // byte offset 144.
            uint32_t base = uint32_t(vertices.size());
            range = {GLsizei(m.indices.size()), indices.size() * sizeof(uint32_t)};
            for (uint32_t i : m.indices) indices.push_back(base + i);
            vertices.insert(vertices.end(), m.vertices.begin(), m.vertices.end());
        };
        for (int k = 0; k < kMeshKindCount; ++k) {
            add(BuildMesh(MeshKind(k)), meshRanges[size_t(k)]);
            add(BuildMesh(MeshKind(k), kShadowMeshDetail), shadowRanges[size_t(k)]);
        }
        glGenVertexArrays(1, &meshVao);
        glBindVertexArray(meshVao);
        glGenBuffers(1, &meshVbo);
        glBindBuffer(GL_ARRAY_BUFFER, meshVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(MeshVertex)), vertices.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &meshIbo);
        // The vertex array remembers this binding, so it has to be made while meshVao is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        glGenBuffers(1, &instanceVbo);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (GLuint loc = 2; loc <= 10; ++loc) {
            glEnableVertexAttribArray(loc);
            // One step per instance instead of per vertex.
            glVertexAttribDivisor(loc, 1);
        }
        PointInstances(0);
        glBindVertexArray(0);
    }

    // Points the instance attributes at the instance buffer from instance
    // `first` on (OpenGL ES 3.0 has no base instance for draws). The mesh
    // vertex array and the instance buffer must be bound.
    static void PointInstances(size_t first) {
        const size_t stride = sizeof(MeshInstance);
        // An instance takes 31 floats, 124 bytes, so with `first` at 3 the attributes start at
        // byte 372.
        auto at = [&](size_t offset) { return reinterpret_cast<void*>(first * stride + offset); };
        for (GLuint c = 0; c < 4; ++c)
            glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, GLsizei(stride),
                                  at(offsetof(MeshInstance, model) + c * 4 * sizeof(float)));
        for (GLuint c = 0; c < 3; ++c)
            glVertexAttribPointer(6 + c, 3, GL_FLOAT, GL_FALSE, GLsizei(stride),
                                  at(offsetof(MeshInstance, normal) + c * 3 * sizeof(float)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), at(offsetof(MeshInstance, color)));
        // Two floats from squash on, which takes in unlit.
        glVertexAttribPointer(10, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), at(offsetof(MeshInstance, squash)));
    }

    // A depth texture compared on lookup (linear filtering then blends four
    // comparisons, which the four lookups smooth further).
    bool BuildShadowMap(int size, std::string& error) {
        shadowMapSize = size;
        // The caller's framebuffer (a window's offscreen one) stays bound.
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        // 16 bits: the sun's depth range is some 100 m, so steps of under 2 mm,
        // at two thirds of the memory a frame writes and reads.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The shader's sampler2DShadow needs this mode: a lookup then returns the result of a
        // comparison, 1 for lit, instead of the depth.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        // The framebuffer has depth only, so GL is told not to expect a colour buffer to write or
        // read.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        // Restored before the status is looked at, so the failing path leaves the caller's
        // framebuffer bound too.
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            error = "the shadow map's framebuffer is incomplete (" + std::to_string(status) + ")";
            return false;
        }
        return true;
    }

    // (Re)makes the multisampled frame buffer at the frame's size; false
    // (and no multisampling from now on) when the device refuses it.
    bool EnsureMsaa(int w, int h) {
        // At an unchanged size the buffers are kept, so this costs next to nothing in most frames.
        if (msaaFbo && msaaWidth == w && msaaHeight == h) return true;
        if (!msaaFbo) {
            glGenFramebuffers(1, &msaaFbo);
            glGenRenderbuffers(1, &msaaColor);
            glGenRenderbuffers(1, &msaaDepth);
        }
        // After a resize the same names get new storage, and the old contents go.
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(targetFbo));
        if (!ok) {
            // From here on FrameFbo returns the caller's framebuffer, and EndFrame has nothing to
            // resolve.
            samples = 1;
            return false;
        }
        msaaWidth = w;
        msaaHeight = h;
        return true;
    }

    // The framebuffer the frame is drawn into.
    GLuint FrameFbo() const { return samples > 1 ? msaaFbo : GLuint(targetFbo); }

    // Sets up the vertex layouts only; Upload gives the buffers their storage. An attribute
    // pointer keeps the buffer's name, so it stays valid when the storage is replaced.
    void BuildDynamicBuffers() {
        glGenVertexArrays(1, &billboardVao);
        glBindVertexArray(billboardVao);
        glGenBuffers(1, &billboardVbo);
        glBindBuffer(GL_ARRAY_BUFFER, billboardVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex),
                              reinterpret_cast<void*>(offsetof(BillboardVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex),
                              reinterpret_cast<void*>(offsetof(BillboardVertex, u)));
        glEnableVertexAttribArray(2);
        // GL_TRUE maps the bytes 0..255 to 0..1 in the shader.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BillboardVertex),
                              reinterpret_cast<void*>(offsetof(BillboardVertex, r)));

        glGenVertexArrays(1, &uiVao);
        glBindVertexArray(uiVao);
        glGenBuffers(1, &uiVbo);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<void*>(offsetof(UiVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<void*>(offsetof(UiVertex, u)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                              reinterpret_cast<void*>(offsetof(UiVertex, r)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<void*>(offsetof(UiVertex, mode)));
        glBindVertexArray(0);
    }

    // Uploads `count` vertices into a stream buffer, growing it when needed.
    template <class V>
    static void Upload(GLuint vbo, size_t& capacity, const V* data, size_t count) {
        // The buffer stays bound afterwards, which PointInstances relies on for the instances.
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        if (count > capacity) {
            // At least doubles, so steady growth reallocates rarely: from 100, a count of 101
            // makes 200 and a count of 500 makes 500.
            capacity = std::max(count, capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * sizeof(V)), nullptr, GL_STREAM_DRAW);
        } else {
            // Orphan the old storage so the driver need not wait for the last draw.
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * sizeof(V)), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(V)), data);
    }

    // ------------------------------------------------------------ 3D

    void SetFrameUniforms() {
        // Called before each 3D draw but does its work only after a change. Besides the uniforms
        // it refreshes viewProjection and eye, which the shadow map and the billboards read.
        if (!frameUniformsDirty) return;
        frameUniformsDirty = false;
        viewProjection = projection * view;
        // The inverse view matrix places the camera in the world; its last column is the camera's
        // position.
        eye = Vec3(glm::inverse(view)[3]);
        glUseProgram(meshProgram);
        glUniformMatrix4fv(meshViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
        // The light's direction points away from the sun, and the shader wants the direction
        // towards it.
        Vec3 toLight = -Normalized(light.direction);
        glUniform3f(meshToLight, toLight.x, toLight.y, toLight.z);
        glUniform3f(meshLightColor, light.color.r * light.intensity, light.color.g * light.intensity,
                    light.color.b * light.intensity);
        glUniform3f(meshAmbient, light.ambient.r, light.ambient.g, light.ambient.b);
        // Without a hemisphere both ends of the shader's mix are the same colour, which makes the
        // ambient light even.
        const Color& ground = light.hemisphere ? light.groundAmbient : light.ambient;
        glUniform3f(meshGroundAmbient, ground.r, ground.g, ground.b);
        glUniform3f(meshEye, eye.x, eye.y, eye.z);
        // Keeps the division below finite when start and end coincide.
        float fogSpan = std::max(fog.end - fog.start, 1e-3f);
        glUniform3f(meshFog, fog.start, 1.0f / fogSpan, fog.enabled ? 1.0f : 0.0f);
        glUniform3f(meshFogColor, fog.color.r, fog.color.g, fog.color.b);
        glUseProgram(billboardProgram);
        glUniformMatrix4fv(billboardViewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    }

    void Set3DState(bool blended, bool writeDepth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Blended surfaces are tested against depth but leave none, so what is drawn later behind
        // them still shows through.
        glDepthMask(writeDepth ? GL_TRUE : GL_FALSE);
        if (blended) {
            glEnable(GL_BLEND);
            // Alpha has its own factors so that the frame keeps its coverage: 0.5 drawn over 1
            // gives 0.5 + 1 * 0.5 = 1.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
    }

    // Only queues the mesh, with copies of what it needs; FlushMeshes draws it. Camera, light and
    // fog may change afterwards, since their setters flush the queue first.
    void DrawMesh(MeshKind kind, const Mat4& model, const Color& color, const MeshStyle& style) {
        // 2D quads drawn earlier must reach the screen before this mesh does.
        FlushUi();
        Queued q{};
        q.kind = kind;
        Mat3 m3(model);
        // A negative determinant, such as from a scale of -1 on one axis, turns the triangles'
        // winding round.
        q.mirrored = glm::determinant(m3) < 0;
        q.blended = color.a < 1.0f;
        // The z of view * model for the mesh's origin, written out: the view matrix's third row
        // times the model's translation.
        q.depth = view[0][2] * model[3][0] + view[1][2] * model[3][1] + view[2][2] * model[3][2] + view[3][2];
        // Under uneven scaling a normal has to shrink where the shape grows: a scale of 2 along y
        // halves the normal's y. Normals turned by the model matrix itself would lean off the
        // surface.
        Mat3 normalMatrix = glm::transpose(glm::inverse(m3));
        std::memcpy(q.instance.model, &model[0][0], sizeof(q.instance.model));
        std::memcpy(q.instance.normal, &normalMatrix[0][0], sizeof(q.instance.normal));
        q.instance.color[0] = color.r;
        q.instance.color[1] = color.g;
        q.instance.color[2] = color.b;
        q.instance.color[3] = color.a;
        q.instance.squash = std::clamp(style.squash, 0.0f, 1.0f);
        q.instance.unlit = style.unlit ? 1.0f : 0.0f;
        queue.push_back(q);
        ++stats.meshes;
        // Counts the fine mesh once; the shadow pass adds draw calls but no triangles.
        stats.triangles += meshRanges[size_t(kind)].count / 3;
    }

    // Batches of `instances` [first, first + count) of one kind and facing.
    struct Batch {
        size_t first, count;
        MeshKind kind;
        bool mirrored;
    };

    // Expects meshVao, the instance buffer and the mesh program to be bound, as FlushMeshes leaves
    // them.
    void DrawBatch(const Batch& b) {
        PointInstances(b.first);
        // Built-in meshes are wound for the left-handed view (see
        // mesh_builder.h); a mirroring model matrix flips that.
        glFrontFace(b.mirrored ? GL_CCW : GL_CW);
        const MeshRange& r = meshRanges[size_t(b.kind)];
        glDrawElementsInstanced(GL_TRIANGLES, r.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(r.offset),
                                GLsizei(b.count));
        ++stats.drawCalls;
    }

    // Draws the queued meshes: the shadow map from the opaque ones, then the
    // opaque ones a batch per kind, then the blended ones in call order.
    void FlushMeshes() {
        if (queue.empty()) return;
        // Comes first because the shadow map is fitted to viewProjection.
        SetFrameUniforms();
        order.clear();
        for (uint32_t i = 0; i < uint32_t(queue.size()); ++i)
            if (!queue[i].blended) order.push_back(i);
        // Near to far within a batch, so the depth test throws away hidden
        // surfaces before they are shaded (a ground whose centre lies far
        // ahead comes after what stands on it). Call order breaks ties, so frames sort alike
        // (std::sort, unlike stable_sort, needs no scratch buffer).
        std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
            const Queued& qa = queue[a];
            const Queued& qb = queue[b];
            // Kind and mirroring go before depth because they split draws: entries alike in both
            // end up side by side and share one.
            if (qa.kind != qb.kind) return qa.kind < qb.kind;
            if (qa.mirrored != qb.mirrored) return qb.mirrored;
            if (qa.depth != qb.depth) return qa.depth < qb.depth;
            return a < b;
        });
        // Entries of `order` below this index are opaque, the rest blended. The shadow pass and
        // the batching both depend on that split.
        const size_t opaqueCount = order.size();
        for (uint32_t i = 0; i < uint32_t(queue.size()); ++i)
            if (queue[i].blended) order.push_back(i);
        instances.clear();
        for (uint32_t i : order) instances.push_back(queue[i].instance);

        glBindVertexArray(meshVao);
        // Uploaded once for both passes; the shadow pass draws from the opaque front part of the
        // same buffer.
        Upload(instanceVbo, instanceCapacity, instances.data(), instances.size());
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);

        // With only blended meshes queued there is nothing to cast a shadow, so the pass is left
        // out.
        const bool shadows = light.shadows && light.shadowStrength > 0 && opaqueCount > 0;
        if (shadows) DrawShadowMap(opaqueCount);

        glUseProgram(meshProgram);
        glUniformMatrix4fv(meshShadowMatrix, 1, GL_FALSE, &shadowMatrix[0][0]);
        // At strength 0 the shader skips its lookups, so the matrix and map of an earlier flush do
        // no harm.
        glUniform1f(meshShadowStrength, shadows ? std::clamp(light.shadowStrength, 0.0f, 1.0f) : 0.0f);
        // One and a half shadow texels, in metres, so the offset follows the map's resolution.
        glUniform1f(meshShadowNormalOffset, shadows ? shadowTexelWorld * 1.5f : 0.0f);
        glUniform2f(meshShadowTexel, 1.0f / float(shadowMapSize), 1.0f / float(shadowMapSize));
        const float reach = std::max(light.shadowDistance, 1.0f);
        // Shadows fade over the last fifth of their reach: with 40 m the fade starts at 32 m with
        // a factor of 1/8, and at 36 m half is left.
        glUniform2f(meshShadowFade, reach * 0.8f, 1.0f / (reach * 0.2f));
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        // Other code binds its textures without choosing a unit first, so unit 0 has to be active
        // again.
        glActiveTexture(GL_TEXTURE0);

        // The blended tail keeps call order; runs of one kind still share a draw.
        for (size_t start = 0; start < order.size();) {
            const Queued& q = queue[order[start]];
            size_t end = start + 1;
            // A run may not cross from the opaque part into the blended one, even when kind and
            // facing match, because the two need different blending and depth writes.
            const size_t limit = start < opaqueCount ? opaqueCount : order.size();
            while (end < limit && queue[order[end]].kind == q.kind && queue[order[end]].mirrored == q.mirrored)
                ++end;
            Set3DState(q.blended, !q.blended);
            DrawBatch({start, end - start, q.kind, q.mirrored});
            start = end;
        }
        queue.clear();
    }

    // Fits the sun's orthographic camera around the part of the view within
    // shadowDistance (a bounding sphere, so the map's scale does not change
    // as the view turns; its centre snapped to whole texels, so edges do not
    // crawl as the view moves), then draws the opaque instances' depth.
    void DrawShadowMap(size_t opaqueCount) {
        const Mat4 inv = glm::inverse(viewProjection);
        Vec3 corners[8];
        for (int i = 0; i < 8; ++i) {
            // Bits 0, 1 and 2 of i choose the side in x, y and depth, so corners 0..3 lie on the
            // near plane and 4..7 behind them on the far plane.
            Vec4 p = inv * Vec4(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1, 1);
            corners[i] = Vec3(p) / p.w;
        }
        // Along each edge of the frustum, view depth is linear: cut the far
        // corners back to shadowDistance.
        const float reach = std::max(light.shadowDistance, 1.0f);
        Vec3 centre(0);
        for (int i = 0; i < 4; ++i) {
            Vec3& n = corners[i];
            Vec3& f = corners[i + 4];
            float zn = (view * Vec4(n, 1)).z, zf = (view * Vec4(f, 1)).z;
            // With near 0.3, far 1000 and a reach of 40, t is 39.7 / 999.7, about 0.04, which puts
            // the far corner at depth 40. A view that ends before the reach keeps its own far
            // plane, since t stops at 1.
            float t = zf > zn ? std::clamp((reach - zn) / (zf - zn), 0.0f, 1.0f) : 1.0f;
            f = n + (f - n) * t;
            centre += n + f;
        }
        centre /= 8.0f;
        float radius = 0;
        for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
        // 20.2 m becomes 20.5 m.
        radius = std::ceil(radius * 2.0f) * 0.5f;  // half-metre steps keep the scale steady

        const Vec3 dir = Normalized(light.direction);
        // The up vector must not run along the light, so a sun almost straight overhead or below
        // uses the z axis instead.
        const Quat rot = LookRotation(dir, std::abs(dir.y) > 0.99f ? Vec3{0, 0, 1} : Vec3{0, 1, 0});
        // A radius of 20.5 m on a map of 1024 texels makes a texel about 4 cm.
        const float texel = 2.0f * radius / float(shadowMapSize);
        // In the light's own axes x and y run along the map's texels, so the rounding is done
        // there and the result turned back. Depth needs none, because it does not shift the texel
        // grid.
        Vec3 local = glm::inverse(rot) * centre;
        local.x = std::floor(local.x / texel) * texel;
        local.y = std::floor(local.y / texel) * texel;
        centre = rot * local;
        // Casters up to 60 m beyond the fitted sphere towards the sun still shade it.
        const float back = radius + 60.0f;
        const Mat4 lightView = ViewMatrix(centre - dir * back, rot);
        // Depth runs from the light camera to the sphere's far side: with a radius of 20.5 m, back
        // is 80.5 and the range 101 m.
        const Mat4 lightProjection = OrthographicMatrix(radius, 1.0f, 0.0f, back + radius);
        const Mat4 lightViewProjection = lightProjection * lightView;
        // Clip space runs from -1 to 1 and texture space from 0 to 1: halve, then add a half.
        const Mat4 toTexture = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
        shadowMatrix = toTexture * lightViewProjection;
        shadowTexelWorld = texel;

        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, shadowMapSize, shadowMapSize);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // glClear obeys the depth mask, and an earlier blended draw may have turned it off, so it
        // is set before the clear.
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Closed meshes cast with their faces turned away from the sun: half
        // the texels to fill, and the depth kept is the far side's, so a lit
        // face cannot shade itself. Open planes and quads cast with both
        // faces. The slope offset keeps the faces at the terminator clean.
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth a little away from the light, more so on faces that slope
        // steeply to it.
        glPolygonOffset(1.5f, 2.0f);
        glCullFace(GL_FRONT);
        glUseProgram(shadowProgram);
        glUniformMatrix4fv(shadowLightViewProjection, 1, GL_FALSE, &lightViewProjection[0][0]);
        for (size_t start = 0; start < opaqueCount;) {
            const Queued& q = queue[order[start]];
            size_t end = start + 1;
            // The same grouping as in FlushMeshes over the same order, so instance `start` in the
            // buffer belongs to queue[order[start]].
            while (end < opaqueCount && queue[order[end]].kind == q.kind && queue[order[end]].mirrored == q.mirrored)
                ++end;
            if (q.kind == MeshKind::Plane || q.kind == MeshKind::Quad) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glFrontFace(q.mirrored ? GL_CCW : GL_CW);
            }
            PointInstances(start);
            // The coarse mesh of the same kind; its outline is enough for a shadow.
            const MeshRange& r = shadowRanges[size_t(q.kind)];
            glDrawElementsInstanced(GL_TRIANGLES, r.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(r.offset),
                                    GLsizei(end - start));
            ++stats.drawCalls;
            start = end;
        }
        stats.shadowCasters += int(opaqueCount);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Puts back the framebuffer, viewport and culling the main pass expects. Depth and
        // blending are left alone, as Set3DState sets them for every batch.
        glBindFramebuffer(GL_FRAMEBUFFER, FrameFbo());
        glViewport(0, 0, width, height);
    }

    // Draws the items in the order given, without sorting them. The meshes queued so far go first,
    // so their depth can hide billboards behind them.
    void DrawBillboards(std::span<const Billboard> items, BillboardShape shape, BlendMode blend) {
        if (items.empty()) return;
        FlushMeshes();
        FlushUi();
        SetFrameUniforms();
        // Camera right and up in world space are the view matrix's first two rows.
        Vec3 right{view[0][0], view[1][0], view[2][0]};
        Vec3 up{view[0][1], view[1][1], view[2][1]};
        billboardVertices.clear();
        for (const Billboard& b : items) {
            float h = b.size * 0.5f;
            Vec3 ax, ay;
            if (b.stretch != Vec3(0)) {
                // Along the stretch, widened across it as the camera sees it.
                Vec3 across = glm::cross(b.stretch, b.position - eye);
                // The length is near 0 when the camera looks straight along the stretch, and then
                // gives no direction; the camera's right stands in.
                float len = glm::length(across);
                across = len > 1e-6f ? across / len : right;
                ax = across * h;
                // The stretch is half the length: the quad reaches from position - stretch to
                // position + stretch.
                ay = b.stretch;
            } else {
                float c = std::cos(b.rotation * kDeg2Rad), s = std::sin(b.rotation * kDeg2Rad);
                // ax and ay are half the quad's sides in the camera's plane, turned
                // counter-clockwise: at 90 degrees ax points up and ay left.
                ax = (right * c + up * s) * h;
                ay = (up * c - right * s) * h;
            }
            uint8_t cr = ToByte(b.color.r), cg = ToByte(b.color.g), cb = ToByte(b.color.b),
                    ca = ToByte(b.color.a);
            auto v = [&](float sx, float sy, float u, float vv) {
                Vec3 p = b.position + ax * sx + ay * sy;
                billboardVertices.push_back({p.x, p.y, p.z, u, vv, cr, cg, cb, ca});
            };
            // Two triangles that share a diagonal. Culling is off for billboards, so their winding
            // does not matter.
            v(-1, -1, 0, 0);
            v(1, -1, 1, 0);
            v(1, 1, 1, 1);
            v(-1, -1, 0, 0);
            v(1, 1, 1, 1);
            v(-1, 1, 0, 1);
        }
        DrawBillboardVertices(shape == BillboardShape::Disc, blend == BlendMode::Additive, whiteTexture);
        stats.billboards += int(items.size());
    }

    // Draws billboardVertices: depth-tested, not written, both faces.
    void DrawBillboardVertices(bool disc, bool additive, GLuint texture) {
        Upload(billboardVbo, billboardCapacity, billboardVertices.data(), billboardVertices.size());
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Particles that overlap would cut holes in one another if they wrote depth.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Additive light is summed onto the colour, while the frame's alpha is left as it is.
        if (additive)
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(billboardProgram);
        glUniform1i(billboardDisc, disc ? 1 : 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture ? texture : whiteTexture);
        glBindVertexArray(billboardVao);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(billboardVertices.size()));
        ++stats.drawCalls;
        stats.triangles += int(billboardVertices.size() / 3);
    }

    // Takes the corners in order round the quad. It goes through the billboard shader, so neither
    // light nor fog changes its colour.
    void DrawWorldQuad(const Vec3 (&p)[4], const Vec2 (&uv)[4], const Color& color, TextureId texture) {
        if (color.a <= 0) return;
        FlushMeshes();
        FlushUi();
        SetFrameUniforms();
        billboardVertices.clear();
        uint8_t r = ToByte(color.r), g = ToByte(color.g), b = ToByte(color.b), a = ToByte(color.a);
        // The triangles 0-1-2 and 0-2-3 share the diagonal from corner 0 to corner 2.
        for (int i : {0, 1, 2, 0, 2, 3})
            billboardVertices.push_back({p[i].x, p[i].y, p[i].z, uv[i].x, uv[i].y, r, g, b, a});
        DrawBillboardVertices(false, false, texture.id);
    }

    // ------------------------------------------------------------ 2D

    void FlushUi() {
        // Draws the collected quads in the order they were pushed, later ones on top, and keeps
        // the list's memory for the next batch.
        if (uiVertices.empty()) return;
        Upload(uiVbo, uiCapacity, uiVertices.data(), uiVertices.size());
        // 2D is painted over whatever is there, whatever its depth.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(uiProgram);
        glUniform2f(uiScreen, float(width), float(height));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, uiBatchTexture ? uiBatchTexture : whiteTexture);
        // Bound even for a batch without text, since the shader has samplers for both units and a
        // batch can mix the two.
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, atlasTexture);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(uiVao);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(uiVertices.size()));
        ++stats.drawCalls;
        stats.triangles += int(uiVertices.size() / 3);
        uiVertices.clear();
    }

    // Starts or continues the batch with the image texture (0: white).
    void UseUiTexture(GLuint texture) {
        if (texture == 0) texture = whiteTexture;
        if (uiBatchTexture == texture) return;
        // The quads collected so far belong to the old texture, so they are drawn before it is
        // replaced.
        FlushUi();
        uiBatchTexture = texture;
    }

    // Corners in order bottom-left, bottom-right, top-right, top-left.
    void PushQuad(const Vec2 (&p)[4], const Vec2 (&uv)[4], const Color& color, float mode) {
        // Meshes queued earlier must be drawn before this quad covers them. Nothing is queued in
        // most calls, and the flush returns at once.
        FlushMeshes();
        uint8_t r = ToByte(color.r), g = ToByte(color.g), b = ToByte(color.b), a = ToByte(color.a);
        auto v = [&](int i) { uiVertices.push_back({p[i].x, p[i].y, uv[i].x, uv[i].y, r, g, b, a, mode}); };
        v(0);
        v(1);
        v(2);
        v(0);
        v(2);
        v(3);
        ++stats.quads2d;
    }

    void DrawImage(const ImageDraw& d) {
        float fill = std::clamp(d.fillAmount, 0.0f, 1.0f);
        // Nothing would show, so no quad is pushed and the current batch is not broken for it.
        if (fill <= 0 || d.color.a <= 0 || d.rect.width == 0 || d.rect.height == 0) return;
        // The shown part of the rect and of the texture, as fractions 0..1.
        float fx0 = 0, fx1 = 1, fy0 = 0, fy1 = 1;
        // The same fractions cut the rect and the texture, so the image is uncovered rather than
        // squeezed. A fill of 0.25 from the left shows 0..0.25, from the right 0.75..1.
        if (d.fillMethod == FillMethod::Horizontal) {
            if (d.fillOrigin == FillOrigin::Right)
                fx0 = 1 - fill;
            else
                fx1 = fill;
        } else {
            if (d.fillOrigin == FillOrigin::Top)
                fy0 = 1 - fill;
            else
                fy1 = fill;
        }
        const Rect& r = d.rect;
        Vec2 p[4] = {{r.x + r.width * fx0, r.y + r.height * fy0},
                     {r.x + r.width * fx1, r.y + r.height * fy0},
                     {r.x + r.width * fx1, r.y + r.height * fy1},
                     {r.x + r.width * fx0, r.y + r.height * fy1}};
        if (d.rotation != 0) {
            // The centre of the whole rect, not of the part shown, so the pivot stays put while
            // the fill changes.
            Vec2 c = r.center();
            float cs = std::cos(d.rotation * kDeg2Rad), sn = std::sin(d.rotation * kDeg2Rad);
            for (Vec2& q : p) {
                Vec2 o = q - c;
                q = c + Vec2{o.x * cs - o.y * sn, o.x * sn + o.y * cs};
            }
        }
        const Rect& t = d.uv;
        auto u = [&](float f) { return t.x + t.width * f; };
        auto v = [&](float f) { return t.y + t.height * f; };
        Vec2 uv[4] = {{u(fx0), v(fy0)}, {u(fx1), v(fy0)}, {u(fx1), v(fy1)}, {u(fx0), v(fy1)}};
        // Before PushQuad, because a change of texture flushes the quads collected until then.
        UseUiTexture(d.texture.id);
        PushQuad(p, uv, d.color, 0);
    }

    void DrawQuad(const Vec2 (&p)[4], const Vec2 (&uv)[4], const Color& color, TextureId texture) {
        if (color.a <= 0) return;
        UseUiTexture(texture.id);
        PushQuad(p, uv, color, 0);
    }

    // Finds a glyph's bitmap in the atlas, or rasterizes and uploads it on first use. Returns null
    // when the size rounds to less than 1 or the bitmap does not fit the atlas. Use the pointer
    // before the next call, which may empty the atlas.
    const AtlasGlyph* Glyph(int glyph, float size) {
        // Whole sizes keep the number of bitmaps down: 24.4 uses the 24 px bitmap, and 200 the 160
        // px one.
        float raster = std::min(std::round(size), kMaxRasterSize);
        if (raster < 1) return nullptr;
        // The size is at most 160 and fits the low 16 bits: glyph 36 at 24 px has the key 36 *
        // 65536 + 24 = 2359320.
        uint64_t key = (uint64_t(uint32_t(glyph)) << 16) | uint64_t(raster);
        if (auto it = atlas.find(key); it != atlas.end()) return &it->second;
        GlyphBitmap bm = font.Rasterize(glyph, raster, glyphPixels);
        if (bm.width + 2 > kAtlasSize || bm.height + 2 > kAtlasSize) return nullptr;
        // The row is full: at x = 1000 a bitmap 30 wide would need 1031 texels, so it starts a new
        // row below the tallest bitmap of this one.
        if (atlasX + bm.width + 1 > kAtlasSize) {
            atlasX = 1;
            atlasY += atlasRowHeight + 1;
            atlasRowHeight = 0;
        }
        if (atlasY + bm.height + 1 > kAtlasSize) {
            // Full: draw what uses the atlas so far, then start it again.
            FlushUi();
            // The positions recorded here are about to be overwritten; glyphs still needed are
            // rasterized again when next asked for.
            atlas.clear();
            atlasX = atlasY = 1;
            atlasRowHeight = 0;
        }
        AtlasGlyph g{};
        g.width = bm.width;
        g.height = bm.height;
        g.left = bm.left;
        g.top = bm.top;
        g.rasterSize = raster;
        // A glyph without pixels still gets an entry, so it is not rasterized again each time.
        if (bm.width > 0 && bm.height > 0) {
            glBindTexture(GL_TEXTURE_2D, atlasTexture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, atlasX, atlasY, bm.width, bm.height, GL_RED, GL_UNSIGNED_BYTE,
                            glyphPixels.data());
        }
        // Bitmap rows are top-down: the first row (the glyph's top) is at v0.
        g.u0 = float(atlasX) / kAtlasSize;
        g.v0 = float(atlasY) / kAtlasSize;
        g.u1 = float(atlasX + bm.width) / kAtlasSize;
        g.v1 = float(atlasY + bm.height) / kAtlasSize;
        // A texel is left between neighbours, so linear filtering at a glyph's edge does not reach
        // into the next bitmap.
        atlasX += bm.width + 1;
        atlasRowHeight = std::max(atlasRowHeight, bm.height);
        return &atlas.emplace(key, g).first->second;
    }

    void DrawText(std::string_view text, const Rect& rect, const TextStyle& style) {
        // Without a loaded font, or with a size of 0 or less, there is nothing to lay out.
        if (text.empty() || !font.loaded() || style.size <= 0) return;
        // The placed glyphs stay in the layouter, and the PlaceGlyphs calls below read the same
        // set, so the text is laid out once however often it is stamped.
        layouter.Layout(font, text, rect, style);
        // The outline: every glyph stamped around its place first, in eight
        // directions (or once, down and right, for a drop shadow), so the
        // glyphs drawn after it sit on top.
        static constexpr Vec2 kRing[8] = {{1, 0},        {0.7071f, 0.7071f},   {0, 1},  {-0.7071f, 0.7071f},
                                          {-1, 0},       {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}};
        static constexpr Vec2 kDrop[1] = {{0.7071f, -0.7071f}};
        if (style.outlineColor.a > 0 && style.outlineWidth > 0) {
            std::span<const Vec2> offsets = style.shadowOnly ? std::span<const Vec2>(kDrop) : kRing;
            // The offsets have length 1, so the outline is equally wide in all directions: a width
            // of 2 moves the diagonal copies by about 1.41 in x and y.
            for (const Vec2& o : offsets) PlaceGlyphs(style, o * style.outlineWidth, &style.outlineColor);
        }
        PlaceGlyphs(style, Vec2(0), nullptr);
    }

    // Pushes the laid-out glyphs moved by `offset` pixels, in their own
    // colours or, when given, in `color` (its alpha times each glyph's).
    void PlaceGlyphs(const TextStyle& style, Vec2 offset, const Color* color) {
        for (const PlacedGlyph& pg : layouter.glyphs()) {
            // A fully transparent glyph is skipped here for the outline too, which would otherwise
            // stay visible.
            if (pg.codepoint == ' ' || pg.color.a <= 0) continue;
            const AtlasGlyph* g = Glyph(pg.glyph, style.size);
            if (!g || g->width == 0 || g->height == 0) continue;
            // Glyphs sample the atlas on its own unit, so they join any batch.
            float k = style.size / g->rasterSize;
            // The pen's x goes to a whole pixel to keep upright strokes sharp. k is 1 at whole
            // sizes up to 160; text of 200 px draws the 160 px bitmap 1.25 times as large.
            float x0 = std::round(pg.x) + float(g->left) * k + offset.x;
            float y1 = pg.y + float(g->top) * k + offset.y;
            float x1 = x0 + float(g->width) * k;
            float y0 = y1 - float(g->height) * k;
            Vec2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
            // The bottom corners take v1, because the atlas stores a glyph's top row at v0.
            Vec2 uv[4] = {{g->u0, g->v1}, {g->u1, g->v1}, {g->u1, g->v0}, {g->u0, g->v0}};
            Color c = pg.color;
            if (color) c = Color{color->r, color->g, color->b, color->a * pg.color.a};
            PushQuad(p, uv, c, 1);
        }
    }

    // ------------------------------------------------------------ frame

    void BeginFrame(int w, int h, const Sky& sky) {
        width = std::max(w, 1);
        height = std::max(h, 1);
        stats = {};
        // Quads and meshes left by a frame that was not ended are dropped, not drawn into this
        // one.
        uiVertices.clear();
        queue.clear();
        uiBatchTexture = 0;
        frameUniformsDirty = true;
        GLint bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        // A frame begun again without its EndFrame finds its own buffer bound.
        if (samples <= 1 || GLuint(bound) != msaaFbo) targetFbo = bound;
        // When the multisampled buffer is refused, EnsureMsaa sets samples to 1 and the frame goes
        // straight into the caller's framebuffer.
        if (samples > 1 && EnsureMsaa(width, height)) glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glViewport(0, 0, width, height);
        // Clearing obeys the scissor and the write masks, so whatever the last draws or the caller
        // left is reset first.
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
#ifdef __EMSCRIPTEN__
        glClearDepthf(1.0f);
#else
        glClearDepth(1.0);
#endif
        // A sky of one colour needs no shader; the clear paints it.
        if (sky.flat()) {
            glClearColor(sky.top.r, sky.top.g, sky.top.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            return;
        }
        // Colour is not cleared, since the sky triangle covers the whole screen.
        glClear(GL_DEPTH_BUFFER_BIT);
        // With the test off GL writes no depth either, so the sky stays behind all that follows.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(skyProgram);
        glUniform4f(skyTop, sky.top.r, sky.top.g, sky.top.b, 1.0f);
        glUniform4f(skyBottom, sky.bottom.r, sky.bottom.g, sky.bottom.b, 1.0f);
        // The sky's vertices come from gl_VertexID alone, yet a core context still wants a vertex
        // array bound for a draw.
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats.drawCalls;
    }

    // Draws what is still waiting, then brings the multisampled image into the caller's
    // framebuffer. The pixels can be read back only after this.
    void EndFrame() {
        FlushMeshes();
        FlushUi();
        if (samples > 1 && msaaFbo) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(targetFbo));
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            // The binding for reading still points at the multisampled buffer; ReadPixels needs it
            // on the resolved image.
            glBindFramebuffer(GL_FRAMEBUFFER, GLuint(targetFbo));
        }
        glBindVertexArray(0);
        glUseProgram(0);
        lastStats = stats;
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, because the unique_ptr has to delete it.
Renderer::~Renderer() = default;

// Returns null with the reason in `error` when Init fails; the half-built Impl is freed on the way
// out.
std::unique_ptr<Renderer> Renderer::Create(const RendererOptions& options, std::string& error) {
    error.clear();
    auto impl = std::make_unique<Impl>();
    if (!impl->Init(options, error)) return nullptr;
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::BeginFrame(int width, int height, const Sky& sky) { impl_->BeginFrame(width, height, sky); }

void Renderer::SetCamera(const Mat4& view, const Mat4& projection) {
    // Meshes already queued were meant for the old camera, so they are drawn before it changes.
    impl_->FlushMeshes();
    impl_->view = view;
    impl_->projection = projection;
    impl_->frameUniformsDirty = true;
}

void Renderer::SetLight(const DirectionalLight& light) {
    // The light is read when the queue is flushed, not when a mesh is queued, so earlier meshes go
    // out under the old one.
    impl_->FlushMeshes();
    impl_->light = light;
    impl_->frameUniformsDirty = true;
}

void Renderer::SetFog(const Fog& fog) {
    // Likewise, the new fog reaches only meshes drawn after this call.
    impl_->FlushMeshes();
    impl_->fog = fog;
    impl_->frameUniformsDirty = true;
}

void Renderer::DrawMesh(MeshKind kind, const Mat4& model, const Color& color, const MeshStyle& style) {
    impl_->DrawMesh(kind, model, color, style);
}

void Renderer::DrawBillboards(std::span<const Billboard> billboards, BillboardShape shape, BlendMode blend) {
    impl_->DrawBillboards(billboards, shape, blend);
}

void Renderer::DrawWorldQuad(const Vec3 (&corners)[4], const Color& color, TextureId texture,
                             const Vec2 (&uv)[4]) {
    impl_->DrawWorldQuad(corners, uv, color, texture);
}

void Renderer::DrawQuad(const Vec2 (&corners)[4], const Color& color, TextureId texture,
                        const Vec2 (&uv)[4]) {
    impl_->DrawQuad(corners, uv, color, texture);
}

void Renderer::DrawRect(const Rect& rect, const Color& color) {
    ImageDraw d;
    d.rect = rect;
    d.color = color;
    impl_->DrawImage(d);
}

void Renderer::DrawImage(const ImageDraw& image) { impl_->DrawImage(image); }

void Renderer::DrawText(std::string_view text, const Rect& rect, const TextStyle& style) {
    impl_->DrawText(text, rect, style);
}

// Lays the text out as DrawText would and returns the block's size without drawing. It replaces
// the glyphs held by the shared layouter, which does no harm as DrawText makes its own layout
// first.
Vec2 Renderer::MeasureText(std::string_view text, const TextStyle& style, float wrapWidth) {
    TextStyle s = style;
    // Wrapping needs a width to wrap at; with 0 or less the lines break only where the layouter
    // breaks unwrapped text.
    s.wrap = style.wrap && wrapWidth > 0;
    TextBlock b = impl_->layouter.Layout(impl_->font, text, Rect{0, 0, wrapWidth, 0}, s);
    return {b.width, b.height};
}

void Renderer::EndFrame() { impl_->EndFrame(); }

// Reads the framebuffer bound for reading, at the last frame's size, so call it after EndFrame and
// before another framebuffer is bound.
bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    width = impl_->width;
    height = impl_->height;
    const size_t row = size_t(width) * 4;
    rgba.resize(row * size_t(height));
    // Rows are wanted without padding, as the buffer is sized for exactly width * 4 bytes each.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's rows are bottom-up; images are top-down.
    std::vector<uint8_t> tmp(row);
    // Rows are swapped from the outside in; with 5 rows, 0 trades with 4 and 1 with 3, and the
    // middle one stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + size_t(y) * row;
        uint8_t* b = rgba.data() + size_t(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return true;
}

bool Renderer::SaveScreenshot(const std::string& path, std::string& error) const {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        error = "the frame's pixels could not be read";
        return false;
    }
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    // Alpha is dropped, since the picture should be opaque even where the frame's alpha is not:
    // three of every four bytes are copied.
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    if (!stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3)) {
        error = "the screenshot could not be written to " + path;
        return false;
    }
    return true;
}

// Expects width * height * 4 bytes, tightly packed. A size of 0 or less or a null pointer gives
// the empty id, and no GL texture is made.
TextureId Renderer::CreateTexture(int width, int height, const uint8_t* rgba, bool smooth, bool flipRows) {
    if (width <= 0 || height <= 0 || !rgba) return {};
    std::vector<uint8_t> flipped;
    if (flipRows) {
        const size_t row = size_t(width) * 4;
        flipped.resize(row * size_t(height));
        // GL takes the first row as the bottom one while image files start at the top, so the rows
        // are copied in reverse order. `flipped` has to live until the upload.
        for (int y = 0; y < height; ++y)
            std::memcpy(flipped.data() + size_t(y) * row, rgba + size_t(height - 1 - y) * row, row);
        rgba = flipped.data();
    }
    GLuint t = Impl::MakeTexture(width, height, GL_RGBA8, GL_RGBA, rgba, smooth);
    impl_->ownedTextures.push_back(t);
    return TextureId{t};
}

TextureId Renderer::LoadTexture(const std::string& path, std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The 4 asks for RGBA whatever the file holds, as CreateTexture expects; `channels` receives
    // the file's own count.
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        error = "image cannot be read: " + path + " (" +
                (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")";
        return {};
    }
    TextureId t = CreateTexture(w, h, pixels, true, true);
    // The texture has its own copy by now, so the decoded pixels can go.
    stbi_image_free(pixels);
    return t;
}

void Renderer::DestroyTexture(TextureId texture) {
    auto& owned = impl_->ownedTextures;
    auto it = std::find(owned.begin(), owned.end(), texture.id);
    // An id that CreateTexture did not make, or one already destroyed, is ignored.
    if (it == owned.end()) return;
    impl_->FlushUi();  // the batch may still use it
    // GL may hand out the same name again, and UseUiTexture would then take the new texture for
    // the current one.
    if (impl_->uiBatchTexture == texture.id) impl_->uiBatchTexture = 0;
    glDeleteTextures(1, &texture.id);
    owned.erase(it);
}

const RenderStats& Renderer::stats() const { return impl_->lastStats; }
int Renderer::width() const { return impl_->width; }
int Renderer::height() const { return impl_->height; }
bool Renderer::fontLoaded() const { return impl_->font.loaded(); }
const std::string& Renderer::fontPath() const { return impl_->fontPath; }
const std::string& Renderer::fontError() const { return impl_->fontError; }
const std::string& Renderer::glDescription() const { return impl_->glDescription; }
// The count in use, which may be lower than the one asked for, and is 1 after the device has
// refused the buffer.
int Renderer::multisample() const { return impl_->samples; }

}  // namespace rs
