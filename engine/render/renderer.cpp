// engine/render/renderer.cpp
// The renderer's frame: version check and set-up of its parts (the mesh
// batcher and its shadow pass, billboards, the 2D batch with text), the sky,
// multisampling, and the calls of renderer.h in the order the frame
// protocol draws them. Textures and screenshots are in textures.cpp.
#include "engine/render/renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/font.h"
#include "engine/render/private/renderer_impl.h"
#include "engine/render/private/shaders.h"

namespace rs {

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

Renderer::Impl::~Impl() {
    if (skyProgram) glDeleteProgram(skyProgram);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteFramebuffers(1, &msaaFbo);
    GLuint rbs[] = {msaaColor, msaaDepth};
    glDeleteRenderbuffers(2, rbs);
    glDeleteTextures(1, &whiteTexture);
    if (!ownedTextures.empty()) glDeleteTextures(GLsizei(ownedTextures.size()), ownedTextures.data());
}

bool Renderer::Impl::Init(const RendererOptions& options, std::string& error) {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < gl::NeededVersion()) {
        error = gl::NeededVersion() == 33 ? "OpenGL 3.3" : "OpenGL ES 3.0";
        error += " is needed, the context has " + std::to_string(major) + "." + std::to_string(minor);
        return false;
    }
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    glDescription = std::string(version ? version : "?") + ", " + (renderer ? renderer : "?");

    if (!(skyProgram = gl::LinkProgram(shaders::sky_vert, shaders::sky_frag, error))) return false;
    skyTop = glGetUniformLocation(skyProgram, "uTop");
    skyBottom = glGetUniformLocation(skyProgram, "uBottom");
    glGenVertexArrays(1, &emptyVao);
    if (!meshes.Init(error)) return false;
    if (!shadow.Init(std::clamp(options.shadowMapSize, 64, 4096), error)) return false;
    if (!billboards.Init(error)) return false;
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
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

    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTexture = gl::MakeTexture(1, 1, GL_RGBA8, GL_RGBA, white, false);
    if (!ui.Init(whiteTexture, *this, error)) return false;

    fontPath = FindFontPath(options.fontPath);
    if (fontPath.empty()) {
        fontError = options.fontPath.empty()
                        ? "no font: DejaVu Sans is not installed (fonts-dejavu-core) and RAILSHOT_FONT is unset"
                        : "no font at " + options.fontPath;
    } else {
        ui.font().Load(fontPath, fontError);
    }

    GLenum glError = glGetError();
    if (glError != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(glError) + " while setting up the renderer";
        return false;
    }
    return true;
}

// False (and no multisampling from now on) when the device refuses the buffer.
bool Renderer::Impl::EnsureMsaa(int w, int h) {
    if (msaaFbo && msaaWidth == w && msaaHeight == h) return true;
    if (!msaaFbo) {
        glGenFramebuffers(1, &msaaFbo);
        glGenRenderbuffers(1, &msaaColor);
        glGenRenderbuffers(1, &msaaDepth);
    }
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
        samples = 1;
        return false;
    }
    msaaWidth = w;
    msaaHeight = h;
    return true;
}

void Renderer::Impl::SetFrameUniforms() {
    if (!frameUniformsDirty) return;
    frameUniformsDirty = false;
    frame.viewProjection = frame.projection * frame.view;
    frame.eye = Vec3(glm::inverse(frame.view)[3]);
    meshes.SetFrameUniforms(frame);
    billboards.SetFrameUniforms(frame);
}

void Renderer::Impl::BeginFrame(int w, int h, const Sky& sky) {
    frame.width = std::max(w, 1);
    frame.height = std::max(h, 1);
    frame.stats = {};
    ui.BeginFrame();
    meshes.Clear();
    frameUniformsDirty = true;
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    // A frame begun again without its EndFrame finds its own buffer bound.
    if (samples <= 1 || GLuint(bound) != msaaFbo) targetFbo = bound;
    if (samples > 1 && EnsureMsaa(frame.width, frame.height)) glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
    glViewport(0, 0, frame.width, frame.height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
#ifdef __EMSCRIPTEN__
    glClearDepthf(1.0f);
#else
    glClearDepth(1.0);
#endif
    if (sky.flat()) {
        glClearColor(sky.top.r, sky.top.g, sky.top.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram);
    glUniform4f(skyTop, sky.top.r, sky.top.g, sky.top.b, 1.0f);
    glUniform4f(skyBottom, sky.bottom.r, sky.bottom.g, sky.bottom.b, 1.0f);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++frame.stats.drawCalls;
}

void Renderer::Impl::EndFrame() {
    FlushMeshes();
    ui.Flush(frame);
    if (samples > 1 && msaaFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(targetFbo));
        glBlitFramebuffer(0, 0, frame.width, frame.height, 0, 0, frame.width, frame.height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(targetFbo));
    }
    glBindVertexArray(0);
    glUseProgram(0);
    lastStats = frame.stats;
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, because the unique_ptr has to delete it.
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(const RendererOptions& options, std::string& error) {
    error.clear();
    // A window or offscreen context has loaded them already; without one
    // there is nothing to draw into either.
    if (!LoadGlEntryPoints(error)) return nullptr;
    auto impl = std::make_unique<Impl>();
    if (!impl->Init(options, error)) return nullptr;
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

void Renderer::BeginFrame(int width, int height, const Sky& sky) { impl_->BeginFrame(width, height, sky); }

void Renderer::SetCamera(const Mat4& view, const Mat4& projection) {
    impl_->FrameChanged();
    impl_->frame.view = view;
    impl_->frame.projection = projection;
}

void Renderer::SetLight(const DirectionalLight& light) {
    impl_->FrameChanged();
    impl_->frame.light = light;
}

void Renderer::SetFog(const Fog& fog) {
    impl_->FrameChanged();
    impl_->frame.fog = fog;
}

void Renderer::DrawMesh(MeshKind kind, const Mat4& model, const Color& color, const MeshStyle& style) {
    impl_->ui.Flush(impl_->frame);
    impl_->meshes.Queue(kind, model, color, style, impl_->frame);
}

void Renderer::DrawBillboards(std::span<const Billboard> billboards, BillboardShape shape, BlendMode blend) {
    if (billboards.empty()) return;
    Impl& m = *impl_;
    m.FlushMeshes();
    m.ui.Flush(m.frame);
    m.SetFrameUniforms();
    m.billboards.DrawBillboards(billboards, shape, blend, m.whiteTexture, m.frame);
}

void Renderer::DrawWorldQuad(const Vec3 (&corners)[4], const Color& color, TextureId texture,
                             const Vec2 (&uv)[4]) {
    if (color.a <= 0) return;
    Impl& m = *impl_;
    m.FlushMeshes();
    m.ui.Flush(m.frame);
    m.SetFrameUniforms();
    m.billboards.DrawWorldQuad(corners, uv, color, texture.id, m.whiteTexture, m.frame);
}

void Renderer::DrawQuad(const Vec2 (&corners)[4], const Color& color, TextureId texture,
                        const Vec2 (&uv)[4]) {
    impl_->ui.DrawQuad(corners, uv, color, texture, impl_->frame);
}

void Renderer::DrawRect(const Rect& rect, const Color& color) {
    ImageDraw d;
    d.rect = rect;
    d.color = color;
    impl_->ui.DrawImage(d, impl_->frame);
}

void Renderer::DrawImage(const ImageDraw& image) { impl_->ui.DrawImage(image, impl_->frame); }

void Renderer::DrawText(std::string_view text, const Rect& rect, const TextStyle& style) {
    impl_->ui.DrawText(text, rect, style, impl_->frame);
}

Vec2 Renderer::MeasureText(std::string_view text, const TextStyle& style, float wrapWidth) {
    return impl_->ui.MeasureText(text, style, wrapWidth);
}

void Renderer::EndFrame() { impl_->EndFrame(); }

const RenderStats& Renderer::stats() const { return impl_->lastStats; }
int Renderer::width() const { return impl_->frame.width; }
int Renderer::height() const { return impl_->frame.height; }
bool Renderer::fontLoaded() const { return impl_->ui.font().loaded(); }
const std::string& Renderer::fontPath() const { return impl_->fontPath; }
const std::string& Renderer::fontError() const { return impl_->fontError; }
const std::string& Renderer::glDescription() const { return impl_->glDescription; }
int Renderer::multisample() const { return impl_->samples; }

}  // namespace rs
