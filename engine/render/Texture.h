#pragma once
// RGBA pictures for materials: read from assets/textures/NAME.png or made in code.
// Pixels stay on the CPU side (headless runs and tests read them); a backend uploads
// a texture on first use and again after Apply().

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

class Texture
{
public:
    Texture() = default;
    Texture(std::string name, int width, int height, Color fill = Color::White);

    const std::string& Name() const { return name; }
    int Width() const { return width; }
    int Height() const { return height; }
    // Row 0 is the bottom row.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    const std::vector<uint8_t>& Pixels() const { return pixels; }
    // For code that fills many pixels at once (the paint kit); call Apply() after.
    uint8_t* MutablePixels() { return pixels.data(); }
    // Marks changed pixels for upload.
    void Apply() { ++version; }
    uint32_t Version() const { return version; }

    bool pointFilter = false;  // blocky look for small generated pictures
    uint32_t backendId = 0;    // set by the backend that uploaded it
    uint32_t backendVersion = 0;

private:
    friend class TextureLoader;
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint32_t version = 1;
};

namespace Textures
{
// A named texture: made in code ("white", "black", "checker", "grid", "noise",
// "particle"), or read from assets/textures/NAME.png on first use. A missing or
// unreadable picture logs why and yields nullptr (materials then show plain colour).
Texture* Find(std::string_view name);
// A new texture made in code, owned by the store; replaces one of the same name.
Texture* Create(std::string name, int width, int height, Color fill = Color::White);
// Reads any PNG file (for tools and tests); nullptr with a log line on failure.
Texture* LoadFile(const std::string& path, std::string name);
Texture* White();
}  // namespace Textures

// Scene data names a texture by its name: "_MainTex": "checker".
template <>
struct FieldTraits<Texture*>
{
    static bool Read(const Json& v, Texture*& out, LoadContext& ctx);
    static Json Write(Texture* const& value, SaveContext& ctx);
};
