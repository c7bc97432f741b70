/*
 * Owns the textures in one process-wide store and finds them by name. A lookup tries the store,
 * then the pictures generated in code, then a PNG in the asset folder, and what the last two make
 * goes into the store through Create. Creating a name again replaces the contents in place, so
 * pointers stay valid. Scene data holds just the name and goes through the same lookup.
 */
#include "engine/render/Texture.h"

#include <cmath>
#include <memory>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Gives LoadFile the raw bytes, so a decoded picture is copied in one go instead of pixel by
// pixel.
class TextureLoader
{
public:
    static std::vector<uint8_t>& PixelsOf(Texture& t) { return t.pixels; }
};

namespace
{
// Holds pointers rather than textures, so a texture keeps its address when the vector grows.
std::vector<std::unique_ptr<Texture>>& Store()
{
    static std::vector<std::unique_ptr<Texture>> store;
    return store;
}

Texture* FindStored(std::string_view name)
{
    for (auto& t : Store())
        if (t->Name() == name)
            return t.get();
    return nullptr;
}

uint8_t ToByte(float v)
{
    // Adding 0.5 rounds to the nearest byte, as the cast alone would cut down: 0.5 gives 127.5,
    // then 128.
    return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f);
}

Texture* MakeBuiltIn(std::string_view name)
{
    if (name == "white")
        return Textures::Create("white", 2, 2, Color::White);
    if (name == "black")
        return Textures::Create("black", 2, 2, Color::Black);
    if (name == "checker" || name == "grid") {
        const bool grid = name == "grid";
        Texture* t = Textures::Create(std::string(name), 64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // The grid darkens every 16th row and column. The checker has squares of 8 pixels:
                // at (0, 0) the sum is 0 and v is 0.82, at (8, 0) it is 1 and v is 1.
                float v;
                if (grid)
                    v = (x % 16 == 0 || y % 16 == 0) ? 0.7f : 1.0f;
                else
                    v = ((x / 8 + y / 8) % 2) ? 1.0f : 0.82f;
                t->SetPixel(x, y, {v, v, v, 1.0f});
            }
        return t;
    }
    if (name == "noise") {
        Texture* t = Textures::Create("noise", 64, 64);
        uint32_t state = 12345u;  // fixed: the picture is the same on every run
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // Unsigned overflow wraps by definition, which keeps the sequence the same on all
                // platforms. The lowest bits of such a generator repeat quickly, so bits 8 to 15
                // are used, giving v from 0.85 to 1.
                state = state * 1664525u + 1013904223u;
                const float v = 0.85f + 0.15f * ((state >> 8) & 0xff) / 255.0f;
                t->SetPixel(x, y, {v, v, v, 1.0f});
            }
        return t;
    }
    if (name == "particle") {
        // A soft round dot: white, alpha falling off to the rim.
        Texture* t = Textures::Create("particle", 32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Measured at pixel centres, so the dot is symmetric: x = 0 gives -0.96875 and x =
                // 31 gives 0.96875.
                const float dx = (x + 0.5f) / 16.0f - 1.0f, dy = (y + 0.5f) / 16.0f - 1.0f;
                const float d = std::sqrt(dx * dx + dy * dy);
                const float a = Mathf::Clamp01(1.0f - d);
                // Smooths the falloff so that it is flat at the centre and the rim: a = 0.5 stays
                // 0.5, a = 0.25 drops to about 0.16.
                t->SetPixel(x, y, {1.0f, 1.0f, 1.0f, a * a * (3.0f - 2.0f * a)});
            }
        return t;
    }
    return nullptr;
}
}  // namespace

Texture::Texture(std::string name_, int w, int h, Color fill) : name(std::move(name_)), width(w), height(h)
{
    // The cast comes first so that the whole product is computed in size_t, not int. Neither size
    // may be negative; Create raises both to at least 1.
    pixels.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = ToByte(fill.r);
        pixels[i + 1] = ToByte(fill.g);
        pixels[i + 2] = ToByte(fill.b);
        pixels[i + 3] = ToByte(fill.a);
    }
}

Color Texture::GetPixel(int x, int y) const
{
    if (width <= 0 || height <= 0)
        return Color::Clear;
    // Reading outside the picture returns the nearest edge pixel, whereas SetPixel ignores such a
    // position.
    x = Mathf::Clamp(x, 0, width - 1);
    y = Mathf::Clamp(y, 0, height - 1);
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

void Texture::SetPixel(int x, int y, Color c)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

Texture* Textures::Create(std::string name, int width, int height, Color fill)
{
    // The name is copied, not moved, because the search below still needs it.
    auto t = std::make_unique<Texture>(name, width > 0 ? width : 1, height > 0 ? height : 1, fill);
    if (Texture* existing = FindStored(name)) {
        // Keep the address (materials may hold it) and the backend's picture slot.
        const uint32_t id = existing->backendId;
        *existing = std::move(*t);
        // The move brought in the new texture's id, so the saved one is put back.
        existing->backendId = id;
        existing->backendVersion = 0;
        return existing;
    }
    Store().push_back(std::move(t));
    return Store().back().get();
}

Texture* Textures::LoadFile(const std::string& path, std::string name)
{
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load(1);  // row 0 at the bottom, as GL wants it
    // The 4 asks for RGBA whatever the file holds, which matches the pixel layout here. On failure
    // nothing is created, so a stored texture of that name stays as it was.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Warning("texture '%s': cannot read '%s': %s", name.c_str(), path.c_str(), stbi_failure_reason());
        return nullptr;
    }
    Texture* t = Create(std::move(name), w, h);
    TextureLoader::PixelsOf(*t).assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    t->Apply();
    return t;
}

Texture* Textures::Find(std::string_view name)
{
    if (name.empty())
        return nullptr;
    // The store comes first, so a texture created under a built-in name is found in place of the
    // generated one.
    if (Texture* t = FindStored(name))
        return t;
    if (Texture* t = MakeBuiltIn(name))
        return t;
    if (!Assets::ValidName(name)) {
        Log::Warning("texture name '%.*s' is not a plain name", static_cast<int>(name.size()), name.data());
        return nullptr;
    }
    // A failed load is not remembered, so the next lookup tries the disk again.
    return LoadFile(Assets::Root() + "/textures/" + std::string(name) + ".png", std::string(name));
}

Texture* Textures::White()
{
    // Looked up once; the pointer lasts because Create replaces a texture in place and nothing
    // here removes one.
    static Texture* white = Find("white");
    return white;
}

bool FieldTraits<Texture*>::Read(const Json& v, Texture*& out, LoadContext& ctx)
{
    // Cleared first, so a failed read leaves no texture rather than the previous one.
    out = nullptr;
    if (v.is_null())
        return true;
    if (!v.is_string()) {
        ctx.Problem(LogLevel::Warning, "expected a texture name, got %s", JsonKindName(v));
        return false;
    }
    out = Textures::Find(v.get<std::string>());
    if (!out) {
        ctx.Problem(LogLevel::Warning, "no texture named '%s'", v.get<std::string>().c_str());
        return false;
    }
    return true;
}

Json FieldTraits<Texture*>::Write(Texture* const& value, SaveContext&)
{
    // Saves the name alone, so pixels changed at run time are not kept.
    return value ? Json(value->Name()) : Json(nullptr);
}
