/*
 * Converts values between JSON and C++ fields. ReadRecordFields and WriteRecordFields match a
 * type's fields by name, while the FieldTraits functions convert single values. A mismatch is
 * logged with its location and counted in LoadContext::problems, and the rest of the record is
 * still read. References are queued while data is read and resolved by RunFixups, which must come
 * after the context's id maps are filled.
 */
#include "engine/core/Serialization.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

#include "engine/core/JsonFile.h"

// Both buffers have a fixed size, so an over-long message is cut off instead of overrunning. The
// count lets a caller such as SetFieldValue notice failures that no return value carries.
void LoadContext::Problem(LogLevel level, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ++problems;
    const std::string where = Where();
    char line[1400];
    std::snprintf(line, sizeof line, "%s: %s", where.c_str(), text);
    Log::Write(level, line);
}

std::string LoadContext::Where() const
{
    std::string out = file;
    if (!object.empty())
        out += ": object '" + object + "'";
    if (!component.empty())
        out += ", component '" + component + "'";
    if (!field.empty())
        out += ", field '" + field + "'";
    return out;
}

void LoadContext::RunFixups()
{
    // Fix-ups may add further fix-ups (a constant argument that is a reference).
    while (!fixups.empty()) {
        // Swapped out before running: a fix-up that calls Defer would otherwise grow the vector
        // being iterated and invalidate the loop. New ones land in the emptied member and run in
        // the next round.
        std::vector<std::function<void()>> batch;
        batch.swap(fixups);
        for (auto& f : batch)
            f();
    }
}

// Narrows what ResolveComponent finds: a game object is taken as it is, a component gives its
// owner. A null node succeeds with out set to null.
bool LoadContext::ResolveObject(const Json& node, GameObject*& out)
{
    Object* target = nullptr;
    if (!ResolveComponent(node, target))
        return false;
    out = dynamic_cast<GameObject*>(target);
    if (!out)
        if (auto* c = dynamic_cast<Component*>(target))
            out = &c->Owner();
    return true;
}

// Component ids are tried before object ids, so an id present in both gives the component.
// Clearing out first means a failed lookup leaves null, not an old pointer.
bool LoadContext::ResolveComponent(const Json& node, Object*& out)
{
    out = nullptr;
    if (node.is_null())
        return true;
    if (node.is_object() && node.contains("ref") && node["ref"].is_string()) {
        const std::string id = node["ref"].get<std::string>();
        if (auto it = components.find(id); it != components.end()) {
            out = it->second;
            return true;
        }
        if (auto it = objects.find(id); it != objects.end()) {
            out = it->second;
            return true;
        }
        ++problems;
        Log::Warning("%s: reference '%s' points nowhere", file.c_str(), id.c_str());
        return false;
    }
    if (node.is_object() && node.contains("extern") && node["extern"].is_number_unsigned() && externals) {
        const size_t index = node["extern"].get<size_t>();
        if (index < externals->size()) {
            out = (*externals)[index];
            return true;
        }
    }
    ++problems;
    Log::Warning("%s: %s is not a reference (expected {\"ref\": \"id\"} or null)", file.c_str(),
                 JsonFile::Preview(node).c_str());
    return false;
}

// The context decides the form: an id if the target has one, else an index into externals, else a
// path. A null or dead target becomes JSON null, which reads back as no reference.
Json SaveContext::Reference(const Object* target)
{
    if (!target || !target->IsAlive())
        return nullptr;
    if (auto it = ids.find(target); it != ids.end())
        return Json{{"ref", it->second}};
    if (externals) {
        // Appended without a search for duplicates, so the index is the new last place: 0 for the
        // first target, 1 for the next, even if both are the same object.
        externals->push_back(const_cast<Object*>(target));
        return Json{{"extern", externals->size() - 1}};
    }
    // The dump: a readable path from the root, with the component's type.
    const GameObject* object = dynamic_cast<const GameObject*>(target);
    const Component* component = dynamic_cast<const Component*>(target);
    if (component)
        object = &component->Owner();
    // Built upwards by putting each parent's name in front: Hand, then Arm/Hand, then
    // Body/Arm/Hand. A component adds its type, as in Body/Arm/Hand#Light.
    std::string path;
    for (const GameObject* o = object; o; o = o->Parent())
        path = path.empty() ? o->Name() : o->Name() + "/" + path;
    if (component)
        path += std::string("#") + component->TypeName();
    return Json{{"ref", path}};
}

std::string IndexLabel(size_t index)
{
    // Room for the largest 64-bit index: 20 digits, two brackets and the terminator make 23.
    char label[24];
    std::snprintf(label, sizeof label, "[%zu]", index);
    return label;
}

const char* JsonKindName(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "true/false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "a whole number";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "text";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "something else";
    }
}

Json FieldValue(const Component& component, std::string_view field)
{
    const FieldInfo* f = component.Type().FindField(field);
    if (!f)
        return nullptr;
    // With neither ids nor externals set, a reference comes out as a readable path.
    SaveContext save;
    return f->write(&component, save);
}

bool SetFieldValue(Component& component, std::string_view field, const Json& value)
{
    const FieldInfo* f = component.Type().FindField(field);
    LoadContext ctx("set by code");
    ctx.object = component.Owner().Name();
    ctx.component = component.TypeName();
    ctx.field = std::string(field);
    if (!f) {
        ctx.Problem(LogLevel::Warning, "%s has no such field", component.TypeName());
        return false;
    }
    const bool ok = f->read(&component, value, ctx);
    // Must run while ctx is alive, since reference fix-ups keep a pointer to it. Handle reads
    // return true before the target is looked up, so a bad reference shows only in ctx.problems.
    ctx.RunFixups();
    return ok && ctx.problems == 0;
}

// A bad or unknown field does not stop the loop: the others are still read and the result is
// false. Fields missing from the JSON keep the value they had.
bool ReadRecordFields(const TypeInfo& type, void* self, const Json& value, LoadContext& ctx)
{
    if (!value.is_object()) {
        ctx.Problem(LogLevel::Warning, "expected an object of %s fields, got %s", type.name.c_str(),
                    JsonKindName(value));
        return false;
    }
    bool ok = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() == "type")
            continue;
        // Extends the location for reports made during this pass, nested ones included: speed in
        // entry 2 of waves reads as waves.[2].speed.
        FieldScope scope(ctx, it.key());
        const FieldInfo* f = type.FindField(it.key());
        if (!f) {
            ctx.Problem(LogLevel::Warning, "%s has no such field; skipped", type.name.c_str());
            ok = false;
            continue;
        }
        ok = f->read(self, *it, ctx) && ok;
    }
    return ok;
}

Json WriteRecordFields(const TypeInfo& type, const void* self, SaveContext& ctx)
{
    Json out = Json::object();
    // Goes from the type itself up through its bases, so when a name occurs twice the most derived
    // field is written and the base one skipped.
    for (const TypeInfo* t = &type; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (!out.contains(f.name))
                out[f.name] = f.write(self, ctx);
    return out;
}

static bool WrongKind(LoadContext& ctx, const char* expected, const Json& v)
{
    ctx.Problem(LogLevel::Warning, "expected %s, got %s; default kept", expected, JsonKindName(v));
    return false;
}

bool FieldTraits<bool>::Read(const Json& v, bool& out, LoadContext& ctx)
{
    if (!v.is_boolean())
        return WrongKind(ctx, "true or false", v);
    out = v.get<bool>();
    return true;
}
Json FieldTraits<bool>::Write(const bool& value, SaveContext&)
{
    return value;
}

bool FieldTraits<int>::Read(const Json& v, int& out, LoadContext& ctx)
{
    if (v.is_number_integer() || v.is_number_unsigned()) {
        const auto wide = v.get<long long>();
        // A huge unsigned value wraps when read as long long: 18446744073709551615 becomes -1 and
        // would pass the range test. The separate unsigned comparison catches it.
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max() ||
            (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX)))
            return WrongKind(ctx, "a whole number within 32 bits", v);
        out = static_cast<int>(wide);
        return true;
    }
    return WrongKind(ctx, "a whole number", v);
}
Json FieldTraits<int>::Write(const int& value, SaveContext&)
{
    return value;
}

bool FieldTraits<unsigned>::Read(const Json& v, unsigned& out, LoadContext& ctx)
{
    if (v.is_number_unsigned() && v.get<unsigned long long>() <= UINT32_MAX) {
        out = v.get<unsigned>();
        return true;
    }
    // The parser stores numbers without a minus sign as unsigned, but a Json built from an int in
    // code is signed. This branch accepts those from 0 up.
    if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= UINT32_MAX) {
        out = static_cast<unsigned>(v.get<long long>());
        return true;
    }
    return WrongKind(ctx, "a whole number of 0 or more", v);
}
Json FieldTraits<unsigned>::Write(const unsigned& value, SaveContext&)
{
    return value;
}

bool FieldTraits<float>::Read(const Json& v, float& out, LoadContext& ctx)
{
    if (!v.is_number())
        return WrongKind(ctx, "a number", v);
    out = v.get<float>();
    return true;
}
Json FieldTraits<float>::Write(const float& value, SaveContext&)
{
    // JSON has no infinity or NaN. Read refuses the null written instead and keeps the field's
    // default.
    if (!std::isfinite(value))
        return nullptr;
    return value;
}

bool FieldTraits<double>::Read(const Json& v, double& out, LoadContext& ctx)
{
    if (!v.is_number())
        return WrongKind(ctx, "a number", v);
    out = v.get<double>();
    return true;
}
Json FieldTraits<double>::Write(const double& value, SaveContext&)
{
    if (!std::isfinite(value))
        return nullptr;
    return value;
}

bool FieldTraits<std::string>::Read(const Json& v, std::string& out, LoadContext& ctx)
{
    if (!v.is_string())
        return WrongKind(ctx, "text", v);
    out = v.get<std::string>();
    return true;
}
Json FieldTraits<std::string>::Write(const std::string& value, SaveContext&)
{
    return value;
}

// Numbers from a list of exactly `count` (or `alt`) entries, or from an object's named keys.
static bool ReadNumbers(const Json& v, float* out, int count, int alt, const char* const* names, LoadContext& ctx,
                        const char* expected, int* got = nullptr)
{
    if (v.is_array() && (int(v.size()) == count || (alt > 0 && int(v.size()) == alt))) {
        // Entries are all checked before the first is copied, so a list with a bad entry leaves
        // out as it was.
        for (const Json& e : v)
            if (!e.is_number())
                return WrongKind(ctx, expected, v);
        for (size_t i = 0; i < v.size(); ++i)
            out[i] = v[i].get<float>();
        if (got)
            *got = int(v.size());
        return true;
    }
    if (v.is_object() && names) {
        int n = 0;
        // Entries whose key is missing keep what the caller put in out. At least one key must
        // match, so an object with only foreign keys is refused.
        for (int i = 0; i < count; ++i)
            if (auto it = v.find(names[i]); it != v.end()) {
                if (!it->is_number())
                    return WrongKind(ctx, expected, v);
                out[i] = it->get<float>();
                ++n;
            }
        if (n > 0) {
            if (got)
                *got = count;
            return true;
        }
    }
    return WrongKind(ctx, expected, v);
}

static const char* const XYZW[] = {"x", "y", "z", "w"};
static const char* const RGBA[] = {"r", "g", "b", "a"};

bool FieldTraits<Vector2>::Read(const Json& v, Vector2& out, LoadContext& ctx)
{
    // Seeded with the current value so an object can set one axis alone: {"y": 5} on (1, 2) gives
    // (1, 5).
    float f[2] = {out.x, out.y};
    if (!ReadNumbers(v, f, 2, 0, XYZW, ctx, "[x, y]"))
        return false;
    out = {f[0], f[1]};
    return true;
}
Json FieldTraits<Vector2>::Write(const Vector2& value, SaveContext&)
{
    return Json::array({value.x, value.y});
}

bool FieldTraits<Vector3>::Read(const Json& v, Vector3& out, LoadContext& ctx)
{
    float f[3] = {out.x, out.y, out.z};
    if (!ReadNumbers(v, f, 3, 0, XYZW, ctx, "[x, y, z]"))
        return false;
    out = {f[0], f[1], f[2]};
    return true;
}
Json FieldTraits<Vector3>::Write(const Vector3& value, SaveContext&)
{
    return Json::array({value.x, value.y, value.z});
}

// Three numbers are Euler angles in degrees; four are a quaternion (x, y, z, w).
bool FieldTraits<Quaternion>::Read(const Json& v, Quaternion& out, LoadContext& ctx)
{
    float f[4] = {0, 0, 0, 1};
    int got = 0;
    if (!ReadNumbers(v, f, 4, 3, nullptr, ctx, "[x, y, z] in degrees or [x, y, z, w]", &got))
        return false;
    // The entry count tells the forms apart: [0, 90, 0] goes through Euler, while four numbers are
    // normalized, so hand-typed ones need not have unit length.
    out = got == 3 ? Quaternion::Euler(f[0], f[1], f[2]) : Quaternion{f[0], f[1], f[2], f[3]}.Normalized();
    return true;
}
Json FieldTraits<Quaternion>::Write(const Quaternion& value, SaveContext&)
{
    const Vector3 e = value.EulerAngles();
    return Json::array({e.x, e.y, e.z});
}

// [r, g, b] or [r, g, b, a] in 0..1, or "#rgb", "#rrggbb", "#rrggbbaa".
bool FieldTraits<Color>::Read(const Json& v, Color& out, LoadContext& ctx)
{
    if (v.is_string()) {
        if (Color::TryParseHex(v.get<std::string>(), out))
            return true;
        return WrongKind(ctx, "a colour like \"#ff8800\"", v);
    }
    // Alpha starts at 1, not at the current value, so [1, 0, 0] gives opaque red. With an object,
    // missing r, g or b keys keep the current colour.
    float f[4] = {out.r, out.g, out.b, 1.0f};
    if (!ReadNumbers(v, f, 4, 3, RGBA, ctx, "[r, g, b, a] or \"#rrggbb\""))
        return false;
    out = {f[0], f[1], f[2], f[3]};
    return true;
}
Json FieldTraits<Color>::Write(const Color& value, SaveContext&)
{
    return Json::array({value.r, value.g, value.b, value.a});
}

bool FieldTraits<std::vector<bool>>::Read(const Json& v, std::vector<bool>& out, LoadContext& ctx)
{
    if (!v.is_array())
        return WrongKind(ctx, "a list", v);
    // The old contents are dropped, and an entry of the wrong kind stays false: [true, 3, true]
    // gives true, false, true and a false result.
    out.assign(v.size(), false);
    bool ok = true;
    for (size_t i = 0; i < v.size(); ++i) {
        bool b = false;
        ok = FieldTraits<bool>::Read(v[i], b, ctx) && ok;
        out[i] = b;
    }
    return ok;
}
Json FieldTraits<std::vector<bool>>::Write(const std::vector<bool>& value, SaveContext&)
{
    Json a = Json::array();
    for (bool b : value)
        a.push_back(b);
    return a;
}
