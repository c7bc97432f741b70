#pragma once
// Materials: a shader kind and named properties (colours, floats, textures), as the
// game spells them: "_Color", "_MainTex", "_FresnelColor" (rim flash), "_ExtrusionAmount"
// (push along normals), "_Exposure" (sky brightness). Shared materials are named and
// live for the program; a renderer's own instance is a copy made on first request.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ids.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

class Texture;

enum class ShaderKind
{
    Lit,       // flat-shaded: sun, ambient, fog, rim
    Unlit,     // plain colour times texture, fogged
    Sky,       // gradient sky behind everything
    Particle,  // soft billboards, alpha blended
};

// A property name with its hash computed once, for hot paths.
struct ShaderProperty
{
    uint64_t hash = 0;
    const char* name = "";
    constexpr explicit ShaderProperty(const char* n) : hash(HashName(n)), name(n) {}
};

inline constexpr ShaderProperty PROP_COLOR{"_Color"};
inline constexpr ShaderProperty PROP_MAIN_TEX{"_MainTex"};
inline constexpr ShaderProperty PROP_FRESNEL_COLOR{"_FresnelColor"};
inline constexpr ShaderProperty PROP_EXTRUSION{"_ExtrusionAmount"};
inline constexpr ShaderProperty PROP_EXPOSURE{"_Exposure"};
inline constexpr ShaderProperty PROP_TOP_COLOR{"_TopColor"};
inline constexpr ShaderProperty PROP_HORIZON_COLOR{"_HorizonColor"};
inline constexpr ShaderProperty PROP_GROUND_COLOR{"_GroundColor"};

class Material
{
public:
    enum class Kind : uint8_t
    {
        Color,
        Float,
        Texture
    };

    Material() = default;
    Material(std::string name, ShaderKind shader);

    const std::string& Name() const { return name; }
    void SetName(std::string value) { name = std::move(value); }
    ShaderKind Shader() const { return shader; }
    void SetShader(ShaderKind kind);

    // Setting a property the material lacks adds it. Reading a missing one gives
    // black, 0 or no texture.
    void SetColor(const ShaderProperty& p, Color c);
    void SetColor(std::string_view p, Color c);
    void SetColor(Color c) { SetColor(PROP_COLOR, c); }
    Color GetColor(const ShaderProperty& p) const;
    Color GetColor(std::string_view p) const;
    Color GetColor() const { return GetColor(PROP_COLOR); }
    void SetFloat(const ShaderProperty& p, float v);
    void SetFloat(std::string_view p, float v);
    float GetFloat(const ShaderProperty& p) const;
    float GetFloat(std::string_view p) const;
    void SetTexture(const ShaderProperty& p, Texture* t);
    void SetTexture(std::string_view p, Texture* t);
    Texture* GetTexture(const ShaderProperty& p) const;
    Texture* GetTexture(std::string_view p) const;
    Texture* MainTexture() const { return GetTexture(PROP_MAIN_TEX); }
    void SetMainTexture(Texture* t) { SetTexture(PROP_MAIN_TEX, t); }
    bool HasProperty(std::string_view p) const;
    int PropertyCount() const { return static_cast<int>(properties.size()); }

    // Another material with the same shader and values.
    std::unique_ptr<Material> Clone(std::string cloneName) const;
    // True for a renderer's own copy.
    bool IsInstance() const { return instance; }
    // Shader and every property, as scene data writes them (for dumps).
    Json ToJson() const;

private:
    friend class Renderer;
    struct Property
    {
        uint64_t hash = 0;
        std::string name;
        Kind kind = Kind::Float;
        Color color;
        float value = 0.0f;
        Texture* texture = nullptr;
    };
    Property* Find(uint64_t hash);
    const Property* Find(uint64_t hash) const;
    Property& Slot(uint64_t hash, std::string_view propName, Kind kind);

    std::string name;
    ShaderKind shader = ShaderKind::Lit;
    std::vector<Property> properties;
    bool instance = false;
};

namespace Materials
{
// A shared material by name: one defined earlier (in code or scene data), a built-in
// ("Default", "Sky", "Particle"), or assets/resources/NAME.json holding
// {"material": {...}}. nullptr with a log line when there is none.
Material* Find(std::string_view name);
// Defines (or redefines in place, keeping its address) a shared material.
Material* Define(std::string name, ShaderKind shader);
// A shared material defined so far (no built-ins, no files), or nullptr.
Material* FindDefined(std::string_view name);
// Made from data: {"name": "Brick", "shader": "Lit", "color": "#c8553d",
// "texture": "checker", "_ExtrusionAmount": 4, ...}. A named one is shared.
Material* FromJson(const Json& v, LoadContext& ctx);
Material* Default();
Material* DefaultSky();
Material* DefaultParticle();
bool ParseShader(std::string_view text, ShaderKind& out);
const char* ShaderName(ShaderKind kind);
}  // namespace Materials

// Scene data: a shared material by name ("Brick") or defined in place ({...}).
template <>
struct FieldTraits<Material*>
{
    static bool Read(const Json& v, Material*& out, LoadContext& ctx);
    static Json Write(Material* const& value, SaveContext& ctx);
};
