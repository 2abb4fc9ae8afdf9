// engine/render/textures.cpp
// Textures made for callers (from pixels or image files through stb_image)
// and reading the frame back (pixels, PNG screenshots through stb_image_write).
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/io/content.h"
#include "engine/render/private/renderer_impl.h"

namespace rs {

bool Renderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    width = impl_->frame.width;
    height = impl_->frame.height;
    const size_t row = size_t(width) * 4;
    rgba.resize(row * size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's rows are bottom-up; images are top-down.
    std::vector<uint8_t> tmp(row);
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
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    // Encoded in memory, then written whole: a full disk leaves no empty or short file.
    std::string png;
    auto append = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, w, h, 3, rgb.data(), w * 3)) {
        error = "the screenshot could not be encoded";
        return false;
    }
    if (std::string why = WriteWholeFile(path, png); !why.empty()) {
        error = "the screenshot could not be written to " + path + " (" + why + ")";
        return false;
    }
    return true;
}

TextureId Renderer::CreateTexture(int width, int height, const uint8_t* rgba, bool smooth, bool flipRows) {
    if (width <= 0 || height <= 0 || !rgba) return {};
    std::vector<uint8_t> flipped;
    if (flipRows) {
        const size_t row = size_t(width) * 4;
        flipped.resize(row * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(flipped.data() + size_t(y) * row, rgba + size_t(height - 1 - y) * row, row);
        rgba = flipped.data();
    }
    GLuint t = gl::MakeTexture(width, height, GL_RGBA8, GL_RGBA, rgba, smooth);
    impl_->ownedTextures.push_back(t);
    return TextureId{t};
}

TextureId Renderer::LoadTexture(const std::string& path, std::string& error) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) {
        error = "image cannot be read: " + path + " (" +
                (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")";
        return {};
    }
    TextureId t = CreateTexture(w, h, pixels, true, true);
    stbi_image_free(pixels);
    return t;
}

void Renderer::DestroyTexture(TextureId texture) {
    auto& owned = impl_->ownedTextures;
    auto it = std::find(owned.begin(), owned.end(), texture.id);
    if (it == owned.end()) return;
    impl_->ui.ForgetTexture(texture.id, impl_->frame);
    glDeleteTextures(1, &texture.id);
    owned.erase(it);
}

}  // namespace rs
