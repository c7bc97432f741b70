#pragma once
// Builds object trees of one world from scene, template and copy data: the object,
// its own fields, its components, its children, and the ids that references resolve
// to. Also the world's queued scene loads. For the world's own sources only.

#include <memory>
#include <string>

#include "engine/core/Serialization.h"
#include "engine/core/World.h"

struct World::PendingLoad
{
    std::string name;
    std::string file;
    Json document;
};

struct World::AsyncLoad
{
    std::shared_ptr<SceneLoadOperation> op;
    std::string file;
    std::string text;
    Json document;
    int stage = 0;
};

class SceneLoader
{
public:
    SceneLoader(World& world, LoadContext& ctx) : world(world), ctx(ctx) {}

    // The tree of one object entry, in no scene and not yet active; nullptr when the
    // entry is unusable (the context counts and logs why). References are resolved
    // by the caller's ctx.RunFixups() once every tree of the load is built.
    GameObject* Build(const Json& node, int depth = 0);

private:
    // A fresh object, or the root of the template the entry names.
    GameObject* MakeObject(const Json& node, int depth);
    void ReadName(const Json& node, GameObject& o);
    void RegisterId(const Json& node, GameObject& o);
    void ReadFields(const Json& node, GameObject& o);
    void ReadComponents(const Json& node, GameObject& o);
    // On a template's copy (`onTemplate`), an entry whose type the copy's root already has
    // sets that component's fields instead of adding a second one.
    void ReadComponent(const Json& cnode, GameObject& o, bool onTemplate);
    void ReadChildren(const Json& node, GameObject& o, int depth);

    World& world;
    LoadContext& ctx;
};
