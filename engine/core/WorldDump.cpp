/*
 * Turns live objects into JSON for two uses. Dump writes a snapshot of the loaded scenes for
 * reading from outside, while Instantiate writes one object tree and hands that data to BuildCopy,
 * which makes the new object from it. Both go through ObjectToJson, where forDump picks the form.
 * For a copy, AssignIds has to number the tree first, because ObjectToJson itself only looks ids
 * up in the SaveContext.
 */
#include "engine/core/World.h"

#include "engine/core/Log.h"
#include "engine/core/Serialization.h"

// Numbers the tree depth first, a parent before its children. Objects and components share one
// counter, the size of the id map: an object with two components and one child gives #o0, #c1, #c2
// and #o3. Destroyed components and children get no id, just as ObjectToJson leaves them out.
void World::AssignIds(const GameObject& o, SaveContext& save) const
{
    save.ids.emplace(&o, "#o" + std::to_string(save.ids.size()));
    for (const Component* c : o.componentList)
        if (!c->destroyed)
            save.ids.emplace(c, "#c" + std::to_string(save.ids.size()));
    for (const GameObject* child : o.children)
        if (!child->destroyed)
            AssignIds(*child, save);
}

Json World::ObjectToJson(const GameObject& o, SaveContext& save, bool forDump) const
{
    Json node = Json::object();
    if (!forDump)
        if (auto it = save.ids.find(&o); it != save.ids.end())
            node["id"] = it->second;
    node["name"] = o.name;
    node["tag"] = o.tag;
    node["layer"] = o.layer;
    node["active"] = o.activeSelf;
    if (forDump) {
        node["activeInHierarchy"] = o.activeInHierarchy;
        node["worldPosition"] = FieldTraits<Vector3>::Write(o.Position(), save);
    }
    node["position"] = FieldTraits<Vector3>::Write(o.localPosition, save);
    const Quaternion& q = o.localRotation;
    // A copy keeps the four quaternion numbers, so no precision goes in a turn to angles and back.
    // A dump gives angles, which are easier to read.
    node["rotation"] = forDump ? FieldTraits<Vector3>::Write(q.EulerAngles(), save) : Json::array({q.x, q.y, q.z, q.w});
    node["scale"] = FieldTraits<Vector3>::Write(o.localScale, save);
    Json comps = Json::array();
    for (const Component* c : o.componentList) {
        if (c->destroyed)
            continue;
        Json cj = Json::object();
        cj["type"] = c->type->name;
        if (!forDump)
            if (auto it = save.ids.find(c); it != save.ids.end())
                cj["id"] = it->second;
        cj["enabled"] = c->enabled;
        // Goes from the component's own type up through its bases. The first writer of a name
        // wins, so a derived field hides a base field of the same name, and no field can replace
        // the keys set above.
        for (const TypeInfo* t = c->type; t; t = t->base)
            for (const FieldInfo& f : t->fields)
                if (!cj.contains(f.name))
                    cj[f.name] = f.write(c, save);
        if (forDump)
            for (const TypeInfo* t = c->type; t; t = t->base)
                if (t->dumpState)
                    t->dumpState(*c, cj);
        comps.push_back(std::move(cj));
    }
    node["components"] = std::move(comps);
    Json kids = Json::array();
    for (const GameObject* child : o.children)
        if (!child->destroyed)
            kids.push_back(ObjectToJson(*child, save, forDump));
    node["children"] = std::move(kids);
    return node;
}

Json World::Dump() const
{
    Json out = Json::object();
    out["frame"] = time.frameCount;
    out["time"] = time.time;
    out["timeScale"] = time.timeScale;
    Json list = Json::array();
    SaveContext save;
    for (const auto& scene : scenes) {
        Json s = Json::object();
        s["name"] = scene->name;
        s["persistent"] = scene->persistent;
        Json roots = Json::array();
        for (const GameObject* root : scene->roots)
            roots.push_back(ObjectToJson(*root, save, true));
        s["objects"] = std::move(roots);
        list.push_back(std::move(s));
    }
    out["scenes"] = std::move(list);
    return out;
}

GameObject* World::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, GameObject* parent)
{
    if (original.destroyed)
        return nullptr;
    if (inert) {
        Log::Error("copy of '%s' not made: no world is running", original.name.c_str());
        return nullptr;
    }
    // The writing context and the loading context both point at this one list, so it has to live
    // until BuildCopy returns.
    std::vector<Object*> externals;
    SaveContext save;
    save.externals = &externals;
    // Numbers the whole tree before anything is written, so each part's id is already in the
    // context while the fields are being written.
    AssignIds(original, save);
    const Json node = ObjectToJson(original, save, false);
    LoadContext ctx("copy of '" + original.name + "'");
    ctx.externals = &externals;
    return BuildCopy(node, ctx, position, rotation, parent);
}
