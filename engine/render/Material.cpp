/*
 * Holds materials as a shader kind plus a short list of properties found by name hash, and keeps
 * the shared ones in one store for the whole program. Scene data enters through the FieldTraits
 * Read: an object goes to FromJson, which defines the material and fills its properties, while a
 * name is looked up later, in a deferred call. Find tries the built-ins, then the store, then a
 * resource file, which again ends in FromJson and Define. Define overwrites a material of the same
 * name at its old address, so pointers held elsewhere stay good.
 */
#include "engine/render/Material.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace
{
// The vector holds pointers, so a Material keeps its address when the vector grows. As a
// function-local static it is built on first use, whatever order other statics start in.
std::vector<std::unique_ptr<Material>>& Store()
{
    static std::vector<std::unique_ptr<Material>> store;
    return store;
}

// Unnamed materials are skipped, so an empty name finds nothing even when such materials sit in
// the store.
Material* FindStored(std::string_view name)
{
    for (auto& m : Store())
        if (!m->Name().empty() && m->Name() == name)
            return m.get();
    return nullptr;
}

// Values every material of a kind starts with, so shaders always find them.
void SetDefaults(Material& m)
{
    // Lit and Unlit get no main texture here, so GetTexture gives null for it until one is set.
    switch (m.Shader()) {
    case ShaderKind::Lit:
    case ShaderKind::Unlit:
        m.SetColor(PROP_COLOR, Color::White);
        m.SetColor(PROP_FRESNEL_COLOR, Color::Black);
        m.SetFloat(PROP_EXTRUSION, 0.0f);
        break;
    case ShaderKind::Sky:
        m.SetFloat(PROP_EXPOSURE, 1.0f);
        m.SetColor(PROP_TOP_COLOR, Color::FromBytes(64, 132, 214));
        m.SetColor(PROP_HORIZON_COLOR, Color::FromBytes(190, 216, 236));
        m.SetColor(PROP_GROUND_COLOR, Color::FromBytes(120, 126, 132));
        break;
    case ShaderKind::Particle:
        m.SetColor(PROP_COLOR, Color::White);
        m.SetTexture(PROP_MAIN_TEX, Textures::Find("particle"));
        break;
    }
}

bool ReadProperty(Material& m, const std::string& key, const Json& v, LoadContext& ctx)
{
    FieldScope scope(ctx, key);
    if (v.is_number()) {
        m.SetFloat(key, v.get<float>());
        return true;
    }
    // A leading '#' tells a colour string from a texture name: "#c8553d" is a colour, "checker" a
    // texture.
    if (v.is_array() || (v.is_string() && !v.get<std::string>().empty() && v.get<std::string>()[0] == '#')) {
        // Starts from the slot's present colour, which is black when the key is missing or holds
        // another kind; a failed read stores nothing.
        Color c = m.GetColor(key);
        if (!FieldTraits<Color>::Read(v, c, ctx))
            return false;
        m.SetColor(key, c);
        return true;
    }
    if (v.is_string() || v.is_null()) {
        Texture* t = nullptr;
        if (!FieldTraits<Texture*>::Read(v, t, ctx))
            return false;
        m.SetTexture(key, t);
        return true;
    }
    ctx.Problem(LogLevel::Warning, "expected a number, a colour or a texture name, got %s", JsonKindName(v));
    return false;
}

Material* LoadFile(std::string_view name)
{
    if (!Assets::ValidName(name))
        return nullptr;
    const std::string path = Assets::ResourcePath(name);
    Json doc;
    std::string error;
    if (!Assets::ReadJsonFile(path, doc, error))
        return nullptr;
    const Json* body = nullptr;
    if (doc.is_object() && doc.contains("material") && doc["material"].is_object())
        body = &doc["material"];
    if (!body) {
        Log::Error("resource '%.*s' holds no \"material\"", static_cast<int>(name.size()), name.data());
        return nullptr;
    }
    Json named = *body;
    // The requested name replaces any name in the file, so that the next Find for it hits the
    // store and does not read the file again.
    named["name"] = std::string(name);
    LoadContext ctx("resources/" + std::string(name) + ".json");
    return Materials::FromJson(named, ctx);
}
}  // namespace

Material::Material(std::string name_, ShaderKind kind) : name(std::move(name_)), shader(kind)
{
    SetDefaults(*this);
}

// Unlike Define, this keeps properties outside the new kind's defaults; those defaults do
// overwrite values set before.
void Material::SetShader(ShaderKind kind)
{
    shader = kind;
    SetDefaults(*this);
}

Material::Property* Material::Find(uint64_t hash)
{
    for (Property& p : properties)
        if (p.hash == hash)
            return &p;
    return nullptr;
}

const Material::Property* Material::Find(uint64_t hash) const
{
    for (const Property& p : properties)
        if (p.hash == hash)
            return &p;
    return nullptr;
}

// Finds or adds the property for a hash. The reference is good until the next property is added,
// because push_back may move the list; the setters write through it at once. Two names of equal
// hash would share one slot.
Material::Property& Material::Slot(uint64_t hash, std::string_view propName, Kind kind)
{
    if (Property* p = Find(hash)) {
        // A change of kind leaves the old kind's field in place but unread: after SetFloat on a
        // colour, GetColor gives black.
        p->kind = kind;
        return *p;
    }
    Property p;
    p.hash = hash;
    p.name = std::string(propName);
    p.kind = kind;
    properties.push_back(std::move(p));
    return properties.back();
}

void Material::SetColor(const ShaderProperty& p, Color c)
{
    Slot(p.hash, p.name, Kind::Color).color = c;
}
void Material::SetColor(std::string_view p, Color c)
{
    Slot(HashName(p), p, Kind::Color).color = c;
}
void Material::SetFloat(const ShaderProperty& p, float v)
{
    Slot(p.hash, p.name, Kind::Float).value = v;
}
void Material::SetFloat(std::string_view p, float v)
{
    Slot(HashName(p), p, Kind::Float).value = v;
}
void Material::SetTexture(const ShaderProperty& p, Texture* t)
{
    Slot(p.hash, p.name, Kind::Texture).texture = t;
}
void Material::SetTexture(std::string_view p, Texture* t)
{
    Slot(HashName(p), p, Kind::Texture).texture = t;
}

Color Material::GetColor(const ShaderProperty& p) const
{
    const Property* q = Find(p.hash);
    return q && q->kind == Kind::Color ? q->color : Color::Black;
}
Color Material::GetColor(std::string_view p) const
{
    const Property* q = Find(HashName(p));
    return q && q->kind == Kind::Color ? q->color : Color::Black;
}
float Material::GetFloat(const ShaderProperty& p) const
{
    const Property* q = Find(p.hash);
    return q && q->kind == Kind::Float ? q->value : 0.0f;
}
float Material::GetFloat(std::string_view p) const
{
    const Property* q = Find(HashName(p));
    return q && q->kind == Kind::Float ? q->value : 0.0f;
}
Texture* Material::GetTexture(const ShaderProperty& p) const
{
    const Property* q = Find(p.hash);
    return q && q->kind == Kind::Texture ? q->texture : nullptr;
}
Texture* Material::GetTexture(std::string_view p) const
{
    const Property* q = Find(HashName(p));
    return q && q->kind == Kind::Texture ? q->texture : nullptr;
}
bool Material::HasProperty(std::string_view p) const
{
    return Find(HashName(p)) != nullptr;
}

// The copy is not put in the store, so Find cannot see it and the caller owns it. Textures are
// shared by pointer, and the instance flag starts as false.
std::unique_ptr<Material> Material::Clone(std::string cloneName) const
{
    auto copy = std::make_unique<Material>();
    copy->name = std::move(cloneName);
    copy->shader = shader;
    copy->properties = properties;
    return copy;
}

Material* Materials::Define(std::string name, ShaderKind shader)
{
    // An unnamed material matches nothing, so each such call adds a new one that stays in the
    // store.
    if (Material* existing = name.empty() ? nullptr : FindStored(name)) {
        *existing = Material(std::move(name), shader);
        return existing;
    }
    Store().push_back(std::make_unique<Material>(std::move(name), shader));
    return Store().back().get();
}

Material* Materials::FindDefined(std::string_view name)
{
    return name.empty() ? nullptr : FindStored(name);
}

// The static keeps the pointer after the first call; that holds because a later Define of
// "Default" rewrites the same object.
Material* Materials::Default()
{
    static Material* m = Define("Default", ShaderKind::Lit);
    return m;
}

Material* Materials::DefaultSky()
{
    static Material* m = Define("Sky", ShaderKind::Sky);
    return m;
}

Material* Materials::DefaultParticle()
{
    static Material* m = Define("Particle", ShaderKind::Particle);
    return m;
}

Material* Materials::Find(std::string_view name)
{
    if (name == "Default")
        return Default();
    if (name == "Sky")
        return DefaultSky();
    if (name == "Particle")
        return DefaultParticle();
    if (Material* m = FindStored(name))
        return m;
    return LoadFile(name);
}

// `out` is written on a match alone, which FromJson relies on to keep Lit for an unknown name.
bool Materials::ParseShader(std::string_view text, ShaderKind& out)
{
    static const struct
    {
        const char* name;
        ShaderKind kind;
    } kinds[] = {{"Lit", ShaderKind::Lit},
                 {"Unlit", ShaderKind::Unlit},
                 {"Sky", ShaderKind::Sky},
                 {"Particle", ShaderKind::Particle}};
    for (const auto& k : kinds)
        if (text == k.name) {
            out = k.kind;
            return true;
        }
    return false;
}

const char* Materials::ShaderName(ShaderKind kind)
{
    switch (kind) {
    case ShaderKind::Lit: return "Lit";
    case ShaderKind::Unlit: return "Unlit";
    case ShaderKind::Sky: return "Sky";
    case ShaderKind::Particle: return "Particle";
    }
    return "Lit";
}

// Define runs before the properties are read, so a redefined name loses its old values: keys
// missing from the data end at the shader's defaults. A property that fails to read does not stop
// the rest, and the material is still returned.
Material* Materials::FromJson(const Json& v, LoadContext& ctx)
{
    if (!v.is_object()) {
        ctx.Problem(LogLevel::Warning, "expected a material object, got %s", JsonKindName(v));
        return nullptr;
    }
    ShaderKind shader = ShaderKind::Lit;
    if (auto s = v.find("shader"); s != v.end()) {
        if (!s->is_string() || !ParseShader(s->get<std::string>(), shader))
            ctx.Problem(LogLevel::Warning, "unknown shader %s (Lit, Unlit, Sky or Particle); using Lit",
                        JsonFile::Preview(*s).c_str());
    }
    std::string name;
    if (auto n = v.find("name"); n != v.end() && n->is_string())
        name = n->get<std::string>();
    Material* m = Define(name, shader);
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        if (key == "name" || key == "shader")
            continue;
        // "color" and "texture" are short forms; ToJson writes the long names, which the '_'
        // branch below reads back.
        if (key == "color")
            ReadProperty(*m, PROP_COLOR.name, it.value(), ctx);
        else if (key == "texture")
            ReadProperty(*m, PROP_MAIN_TEX.name, it.value(), ctx);
        else if (!key.empty() && key[0] == '_')
            ReadProperty(*m, key, it.value(), ctx);
        else
            ctx.Problem(LogLevel::Warning, "material key '%s' is not a property (properties start with '_')",
                        key.c_str());
    }
    return m;
}

bool FieldTraits<Material*>::Read(const Json& v, Material*& out, LoadContext& ctx)
{
    out = nullptr;
    if (v.is_null())
        return true;
    if (v.is_object()) {
        out = Materials::FromJson(v, ctx);
        return out != nullptr;
    }
    if (!v.is_string()) {
        ctx.Problem(LogLevel::Warning, "expected a material name or object, got %s", JsonKindName(v));
        return false;
    }
    // Named materials may be defined further down the file: look them up at the end.
    Material** slot = &out;
    // The slot and the context are kept as bare addresses, so the field and the load context must
    // both outlive the deferred call.
    LoadContext* context = &ctx;
    const std::string name = v.get<std::string>();
    // Taken now, as the context may have moved on to other fields when the lookup runs.
    const std::string where = ctx.Where();
    ctx.Defer([slot, context, name, where] {
        *slot = Materials::Find(name);
        if (!*slot) {
            Log::Warning("%s: no material named '%s'; using the default", where.c_str(), name.c_str());
            ++context->problems;
            *slot = Materials::Default();
        }
    });
    // True here means the name was accepted; `out` stays null until the deferred call fills it.
    return true;
}

Json FieldTraits<Material*>::Write(Material* const& value, SaveContext&)
{
    if (!value)
        return nullptr;
    // The name is enough for a shared material. A renderer's copy may hold other values than the
    // stored material of that name, so it is written out in full.
    if (!value->Name().empty() && !value->IsInstance())
        return value->Name();
    return value->ToJson();
}

Json Material::ToJson() const
{
    Json j = Json::object();
    if (!name.empty())
        j["name"] = name;
    j["shader"] = Materials::ShaderName(shader);
    SaveContext save;
    for (const Property& p : properties) {
        switch (p.kind) {
        case Kind::Color: j[p.name] = FieldTraits<Color>::Write(p.color, save); break;
        case Kind::Float: j[p.name] = p.value; break;
        case Kind::Texture: j[p.name] = p.texture ? Json(p.texture->Name()) : Json(nullptr); break;
        }
    }
    return j;
}
