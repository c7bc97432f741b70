/*
 * Keeps a table of state behaviour types, each with a factory and a description of its fields, and
 * builds instances from it by name. AddFactory has to run for a type before Create can find it.
 */
#include "engine/anim/StateMachineBehaviour.h"

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Serialization.h"

namespace
{
struct Entry
{
    std::string name;
    StateBehaviours::Factory factory;
    const TypeInfo* type;
};

// Built on first call, so a registration made during static initialisation finds the table ready.
std::vector<Entry>& Entries()
{
    static std::vector<Entry> entries;
    return entries;
}
}  // namespace

bool AnimatorStateInfo::IsName(std::string_view name) const
{
    return valid && shortNameHash == Animator::StringToHash(name);
}

namespace StateBehaviours
{
void AddFactory(const char* name, Factory factory, const TypeInfo* type)
{
    // Registering a name again replaces its entry, so each name is held once.
    for (Entry& e : Entries())
        if (e.name == name) {
            e.factory = factory;
            e.type = type;
            return;
        }
    Entries().push_back({name, factory, type});
}

std::unique_ptr<StateMachineBehaviour> Create(std::string_view type, const Json& fields, const std::string& where)
{
    for (const Entry& e : Entries()) {
        if (e.name != type)
            continue;
        // The factory sets this to the address of the T itself, which the field reader needs; the
        // base pointer need not have the same address.
        void* self = nullptr;
        std::unique_ptr<StateMachineBehaviour> b = e.factory(self);
        if (fields.is_object() && !fields.empty()) {
            LoadContext ctx(where);
            ctx.component = e.name;
            ReadRecordFields(*e.type, self, fields, ctx);
            ctx.RunFixups();
        }
        return b;
    }
    Log::Warning("%s: no state behaviour type '%.*s'; skipped", where.c_str(), int(type.size()), type.data());
    return nullptr;
}
}  // namespace StateBehaviours
