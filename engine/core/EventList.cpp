/*
 * Loads, runs and saves lists of calls that scene data binds to component operations by name. Read
 * stores the names of an entry at once but defers the lookup of object, component and method until
 * references can be resolved. Invoke then works from the stored handles and method pointers, while
 * Write puts the names back as they were written. A call without a method is taken as a switch of
 * the target object itself. One counter shared by all lists limits how deep they may invoke each
 * other.
 */
#include "engine/core/EventList.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Serialization.h"

// Hashed once here, so the fix-up in Read can compare it with the hash it already has for the
// method search.
static const uint64_t SET_ACTIVE = HashName("SetActive");

namespace
{
// Lists whose calls invoke lists again (a button pressing another that presses the first)
// nest; past this depth the calls are cycles, not a design, and would end in a stack overflow.
constexpr int MAX_NESTING = 8;
// Shared by all lists, because a cycle usually runs through several of them. It is a plain int
// without a lock, so it counts correctly only while lists run on one thread.
int nesting = 0;

// Lowers the count on each way out of Invoke, also when a called operation throws; a count left
// too high would make later lists be skipped.
struct NestingScope
{
    NestingScope() { ++nesting; }
    ~NestingScope() { --nesting; }
};
}  // namespace

bool EventList::Invoking()
{
    return nesting > 0;
}

void EventList::Invoke(const MessageArg& arg) const
{
    // Checked before the scope is made, so a refused call leaves the count alone. The outermost
    // list sees 0, the eighth nested one sees 7 and still runs, the ninth sees 8 and is skipped.
    if (nesting >= MAX_NESTING) {
        Log::WarningOnce(
            "event lists nested deeper than %d (calls that invoke each other); the inner calls are skipped",
            MAX_NESTING);
        return;
    }
    const NestingScope scope;
    // Calls may change the list's owner; walk a fixed count.
    const size_t count = calls.size();
    // The fixed count leaves calls appended meanwhile to the next Invoke; the second test stops
    // the walk if the list has become shorter.
    for (size_t i = 0; i < count && i < calls.size(); ++i) {
        const Call& call = calls[i];
        if (!call.method) {
            GameObject* object = call.targetObject.Get();
            if (!object)
                continue;
            // The pointer form of any_cast gives null instead of throwing when the constant is no
            // bool. Without a constant the caller's argument decides, and if that yields no bool
            // the object is left as it is.
            const bool* value = call.hasConstant ? std::any_cast<bool>(&call.constant) : arg.As<bool>();
            if (value)
                object->SetActive(*value);
            continue;
        }
        Component* target = call.target.Get();
        if (!target)
            continue;
        // The operation's own signature comes first: one without a parameter gets an empty
        // argument whatever was passed. Otherwise a constant from data wins over the argument
        // given to Invoke.
        if (!call.method->argType)
            call.method->invoke(*target, MessageArg{});
        else if (call.hasConstant)
            call.method->invoke(*target, call.method->constantArg(call.constant));
        else
            call.method->invoke(*target, arg);
    }
    const size_t listenerCount = listeners.size();
    for (size_t i = 0; i < listenerCount && i < listeners.size(); ++i)
        listeners[i].second();
}

EventList::Token EventList::AddListener(std::function<void()> fn)
{
    // Tokens count up from 1, so a Token set to 0 can mean "no listener".
    listeners.emplace_back(++lastToken, std::move(fn));
    return lastToken;
}

void EventList::RemoveListener(Token token)
{
    // An unknown token removes nothing, and the remaining listeners keep their order.
    std::erase_if(listeners, [token](const auto& l) { return l.first == token; });
}

bool FieldTraits<EventList>::Read(const Json& v, EventList& out, LoadContext& ctx)
{
    // Cleared first, so null in the data gives an empty list and still counts as a successful
    // read.
    out.calls.clear();
    if (v.is_null())
        return true;
    if (!v.is_array()) {
        ctx.Problem(LogLevel::Warning, "an event list is a list of calls, got %s", JsonKindName(v));
        return false;
    }
    // Sized before the fix-ups: they keep pointers to the entries.
    out.calls.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const Json& node = v[i];
        FieldScope scope(ctx, IndexLabel(i));
        if (!node.is_object() || !node.contains("target") || !node.contains("call") || !node["call"].is_string()) {
            ctx.Problem(LogLevel::Warning, "a call needs \"target\" and \"call\"");
            // The bad entry keeps its place as an empty call, so the other entries keep their data
            // index and their address.
            continue;
        }
        EventList::Call* call = &out.calls[i];
        call->operation = node["call"].get<std::string>();
        if (node.contains("component") && node["component"].is_string())
            call->componentType = node["component"].get<std::string>();
        // The fix-up runs after this function has returned. It therefore holds pointers to the
        // context and the entry, which must both stay where they are until then, and its own
        // copies of the rest.
        LoadContext* context = &ctx;
        // Taken now, while the scope still names this entry; the deferred warnings need the path
        // later.
        const std::string where = ctx.Where();
        // A plain string is short for a reference: "door" becomes {"ref": "door"}, so
        // ResolveObject gets an object in both cases.
        const Json target = node["target"].is_string() ? Json{{"ref", node["target"]}} : node["target"];
        const Json arg = node.contains("arg") ? node["arg"] : Json();
        // Kept apart from the value, because an explicit null argument and a missing one both end
        // up as null in arg.
        const bool hasArg = node.contains("arg");
        ctx.Defer([call, context, where, target, arg, hasArg] {
            GameObject* object = nullptr;
            if (!context->ResolveObject(target, object) || !object)
                return;
            call->targetObject = object;
            const uint64_t hash = HashName(call->operation);
            const TypeInfo* wanted = nullptr;
            if (!call->componentType.empty()) {
                wanted = TypeRegistry::Find(call->componentType);
                if (!wanted) {
                    Log::Warning("%s: unknown component type '%s'", where.c_str(), call->componentType.c_str());
                    ++context->problems;
                    return;
                }
            }
            Component* chosen = nullptr;
            const MethodInfo* method = nullptr;
            // The first match in component order wins. IsA also accepts types derived from the one
            // named in the data.
            for (Component* c : object->Components()) {
                if (wanted && !c->Type().IsA(*wanted))
                    continue;
                if (const MethodInfo* m = c->Type().FindMethod(hash)) {
                    chosen = c;
                    method = m;
                    break;
                }
            }
            // Reached only when no component offers the operation, so a component with its own
            // SetActive takes precedence over the object's switch.
            if (!method && hash == SET_ACTIVE && call->componentType.empty()) {
                if (hasArg && !arg.is_boolean()) {
                    Log::Warning("%s: SetActive takes true or false", where.c_str());
                    ++context->problems;
                    return;
                }
                // Without an argument the false is only a filler: hasConstant stays false, and
                // Invoke takes the value from its caller.
                call->constant = hasArg ? arg.get<bool>() : false;
                call->hasConstant = hasArg;
                return;
            }
            if (!method) {
                Log::Warning("%s: '%s' has no component with an operation '%s'", where.c_str(), object->Name().c_str(),
                             call->operation.c_str());
                ++context->problems;
                return;
            }
            call->target = chosen;
            call->method = method;
            if (hasArg && method->argType && method->parseConstant) {
                // When the constant cannot be parsed, hasConstant is false and the call passes on
                // the argument of Invoke.
                call->hasConstant = method->parseConstant(arg, *context, call->constant);
            } else if (hasArg && !method->argType) {
                Log::Warning("%s: operation '%s' takes no argument; the argument is ignored", where.c_str(),
                             call->operation.c_str());
            }
        });
    }
    return true;
}

Json FieldTraits<EventList>::Write(const EventList& value, SaveContext& ctx)
{
    Json a = Json::array();
    for (const EventList::Call& call : value.calls) {
        Json c = Json::object();
        c["target"] = ctx.Reference(call.targetObject.Get());
        if (!call.componentType.empty())
            c["component"] = call.componentType;
        // The name from the data is written, not the resolved method. An entry without "component"
        // stays without one and is searched again on the next load.
        c["call"] = call.operation;
        // any_cast matches the exact stored type, so the order of the tests does not matter and a
        // bool true is written as true, not as 1.
        if (call.hasConstant) {
            if (const bool* b = std::any_cast<bool>(&call.constant))
                c["arg"] = *b;
            else if (const int* i = std::any_cast<int>(&call.constant))
                c["arg"] = *i;
            else if (const float* f = std::any_cast<float>(&call.constant))
                c["arg"] = *f;
            else if (const std::string* s = std::any_cast<std::string>(&call.constant))
                c["arg"] = *s;
        }
        a.push_back(std::move(c));
    }
    return a;
}
