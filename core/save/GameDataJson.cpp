/*
 * Turns an object graph into indented JSON by walking it depth first from the root. GraphToJson
 * checks that there is a root, then a JsonBuilder used for that one call does the walk: Expand
 * writes a class or array and asks ValueJson for its members or elements, which calls Expand again
 * for objects not yet written. The set of written ids turns repeats and cycles into references.
 * Objects below the depth limit wait in a list that Build empties once the root is done.
 */
#include "core/save/GameDataJson.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

using nrbf::BinaryType;
using nrbf::Object;
using nrbf::ObjectKind;
using nrbf::PrimitiveType;
using nrbf::TypeInfo;
using nrbf::Value;
using Json = nlohmann::ordered_json;

namespace
{

// Bounds the recursion. A root at depth 0 leaves room for nested objects down to depth 48; what
// those refer to is put off and restarts at depth 0.
constexpr int MAX_JSON_DEPTH = 48;  // objects spelled out inside one another

std::string TypeName(const TypeInfo& type)
{
    switch (type.binaryType) {
    case BinaryType::Primitive: return nrbf::PrimitiveTypeName(type.primitive);
    case BinaryType::String: return "String";
    case BinaryType::Object: return "Object";
    case BinaryType::SystemClass:
    case BinaryType::Class: return type.className;
    case BinaryType::ObjectArray: return "Object[]";
    case BinaryType::StringArray: return "String[]";
    case BinaryType::PrimitiveArray: return std::string(nrbf::PrimitiveTypeName(type.primitive)) + "[]";
    }
    return "unknown";
}

Json Number(double v)
{
    // JSON has no literal for these values and the library would print null, so they become
    // strings that can still be told apart.
    if (!std::isfinite(v))
        return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    return v;
}

Json Primitive(const Value& v)
{
    switch (v.primitive) {
    case PrimitiveType::Boolean: return v.AsBool();
    case PrimitiveType::Single: {
        // Shortest text that reads back as the same float, so 1.7f shows as 1.7.
        const float f = v.AsSingle();
        if (!std::isfinite(f))
            return Number(f);
        // The shortest form of a float, such as "-1.1754944e-38", fits with room for the
        // terminator that strtod needs.
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, f).ptr;
        *end = '\0';
        // Widening 1.7f directly would print 1.7000000476837158; parsing its short text gives the
        // double nearest to 1.7 instead.
        return std::strtod(text, nullptr);
    }
    case PrimitiveType::Double: return Number(v.AsDouble());
    // The payload is zero-extended, so it goes through AsInt64 to get its sign back: an SByte
    // holding 0xFF prints as -1, not 255.
    case PrimitiveType::SByte:
    case PrimitiveType::Int16:
    case PrimitiveType::Int32:
    case PrimitiveType::Int64:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return v.AsInt64();
    default: return v.bits;  // the unsigned kinds
    }
}

// Builds the dump of one graph; each object is spelled out once.
class JsonBuilder
{
public:
    explicit JsonBuilder(const nrbf::Graph& graph) : graph(graph) {}

    Json Build()
    {
        Json doc = Json::object();
        doc["root"] = Expand(*graph.Root(), 0);
        Json deeper = Json::array();
        // Expanding one object may queue more, so the loop runs until none are left.
        while (!pending.empty()) {
            const Object* next = pending.back();
            pending.pop_back();
            // An object can be queued more than once, or be spelled out through a shallower path
            // before its turn comes.
            if (!written.count(next->id))
                deeper.push_back(Expand(*next, 0));
        }
        if (!deeper.empty())
            doc["deeper"] = std::move(deeper);
        return doc;
    }

private:
    Json ValueJson(const Value& v, int depth)
    {
        switch (v.kind) {
        case Value::Kind::Null: return nullptr;
        case Value::Kind::Primitive: return Primitive(v);
        case Value::Kind::Object: break;
        }
        const Object* target = graph.Find(v.objectId);
        // An id the graph does not hold is still shown as a reference, so the dump goes on.
        if (!target)
            return Json{{"$ref", v.objectId}};
        // Strings are repeated in full at each use and never enter the written set.
        if (target->kind == ObjectKind::String)
            return target->text;
        if (written.count(target->id))
            return Json{{"$ref", target->id}};
        if (depth >= MAX_JSON_DEPTH) {
            pending.push_back(target);
            return Json{{"$ref", target->id}};
        }
        return Expand(*target, depth + 1);
    }

    Json Expand(const Object& o, int depth)
    {
        // Only a root that is itself a string gets here, since ValueJson handles strings before it
        // expands or queues anything.
        if (o.kind == ObjectKind::String)
            return o.text;
        // Marked before the members are visited, so an object that refers back to itself yields a
        // reference instead of endless recursion.
        written.insert(o.id);
        Json j = Json::object();
        j["$id"] = o.id;
        if (o.kind == ObjectKind::Class) {
            j["$class"] = o.className;
            if (!o.libraryName.empty())
                j["$library"] = o.libraryName;
            Json members = Json::object();
            for (const nrbf::Member& m : o.members)
                members[m.name] = ValueJson(m.value, depth);
            j["members"] = std::move(members);
        } else {
            j["$array"] = TypeName(o.elementType) + "[]";
            Json items = Json::array();
            for (const Value& v : o.elements)
                items.push_back(ValueJson(v, depth));
            j["items"] = std::move(items);
        }
        return j;
    }

    // Held by reference, and pending points into its objects, so the graph must outlive the
    // builder and stay unchanged.
    const nrbf::Graph& graph;
    std::unordered_set<std::int32_t> written;
    std::vector<const Object*> pending;
};

}  // namespace

bool GraphToJson(const nrbf::Graph& graph, std::string& json, std::string& error)
{
    // Build dereferences the root without a check of its own.
    if (!graph.Root()) {
        error = "the graph has no root object";
        return false;
    }
    // The output string is assigned only after the dump succeeds, so a failure leaves the caller's
    // text as it was.
    try {
        // Names and strings come from the file and need not be valid UTF-8.
        json = JsonBuilder(graph).Build().dump(2, ' ', false, Json::error_handler_t::replace);
        return true;
    } catch (const std::exception& e) {
        error = std::string("cannot build the JSON dump: ") + e.what();
        return false;
    }
}
