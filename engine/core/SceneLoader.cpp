/*
 * Turns JSON text into live object trees, for whole scenes and for single copies of templates.
 * Each load builds its trees first, then resolves references through the LoadContext, then places
 * the roots, and activates them last. SceneLoader does the building by recursion over children and
 * nested templates, while World decides when a load is applied and clears the old scenes
 * beforehand. Bad entries are counted in the context and skipped, so one faulty object or field
 * does not stop the rest.
 */
#include "engine/core/SceneLoader.h"

#include "engine/core/Assets.h"
#include "engine/core/EventList.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace
{
constexpr int MAX_TEMPLATE_DEPTH = 16;
}  // namespace

SceneLoadReport World::LoadScene(std::string_view name)
{
    SceneLoadReport report;
    if (inert) {
        report.error = "no world is running";
        Log::Error("cannot load scene '%.*s': %s", int(name.size()), name.data(), report.error.c_str());
        return report;
    }
    // The name is checked before a path is built from it.
    if (!Assets::ValidName(name)) {
        report.error = "scene name '" + std::string(name) + "' is not a plain name";
        Log::Error("cannot load scene: %s", report.error.c_str());
        return report;
    }
    const std::string file = Assets::ScenePath(name);
    std::string text;
    if (!Assets::ReadTextFile(file, text, report.error)) {
        Log::Error("cannot load scene '%.*s': %s", int(name.size()), name.data(), report.error.c_str());
        return report;
    }
    return LoadSceneFromText(name, text);
}

SceneLoadReport World::LoadSceneFromText(std::string_view name, std::string_view text)
{
    SceneLoadReport report;
    if (inert) {
        report.error = "no world is running";
        Log::Error("cannot load scene '%.*s': %s", int(name.size()), name.data(), report.error.c_str());
        return report;
    }
    auto load = std::make_unique<PendingLoad>();
    load->name = std::string(name);
    load->file = "scenes/" + std::string(name) + ".json";
    if (!Assets::ParseJson(text, load->file, load->document, report.error, JsonFile::MAX_SCENE_DEPTH)) {
        Log::Error("cannot load scene '%s': %s", load->name.c_str(), report.error.c_str());
        return report;
    }
    // The order matters: the document is indexed only once it is known to be an object that has
    // the key.
    if (!load->document.is_object() || !load->document.contains("objects") || !load->document["objects"].is_array()) {
        report.error = load->file + ": a scene is an object with an \"objects\" list";
        Log::Error("cannot load scene '%s': %s", load->name.c_str(), report.error.c_str());
        return report;
    }
    // From here the load counts as accepted. If it is queued below, nothing has been built yet, so
    // the returned report cannot include problems found while building.
    report.loaded = true;
    // Inside a frame, or from a call of an event list (a button's click: the button is part
    // of the scene being replaced), the load waits for the end of the frame.
    if (inFrame || EventList::Invoking()) {
        pendingLoads.push_back(std::move(load));
        return report;
    }
    ApplySceneLoad(*load);
    report.problems = lastLoadProblems;
    return report;
}

std::shared_ptr<SceneLoadOperation> World::LoadSceneAsync(std::string_view name)
{
    auto op = std::make_shared<SceneLoadOperation>();
    op->sceneName = std::string(name);
    auto load = std::make_unique<AsyncLoad>();
    load->op = op;
    if (inert) {
        Log::Error("cannot load scene '%.*s': no world is running", int(name.size()), name.data());
        // A refused load is never queued. The caller still gets an operation, already done and
        // failed, so code that polls isDone does not wait for ever.
        op->failed = op->isDone = true;
        return op;
    }
    if (!Assets::ValidName(name)) {
        Log::Error("cannot load scene: scene name '%.*s' is not a plain name", int(name.size()), name.data());
        op->failed = op->isDone = true;
        return op;
    }
    load->file = Assets::ScenePath(name);
    asyncLoads.push_back(std::move(load));
    return op;
}

void World::AdvanceAsyncLoads()
{
    // One stage per frame: read, parse, then swap the scenes in.
    for (size_t i = 0; i < asyncLoads.size();) {
        // The AsyncLoad is held by pointer, so this reference stays valid even if applying a scene
        // queues another load and the vector grows.
        AsyncLoad& a = *asyncLoads[i];
        std::string error;
        bool fail = false;
        // A load takes three calls: the first reads (progress 0.3), the second parses (0.6), the
        // third applies (1.0). A failure at either of the first two marks the operation done and
        // removes it.
        if (a.stage == 0) {
            fail = !Assets::ReadTextFile(a.file, a.text, error);
            a.op->progress = 0.3f;
        } else if (a.stage == 1) {
            fail = !Assets::ParseJson(a.text, "scenes/" + a.op->sceneName + ".json", a.document, error,
                                      JsonFile::MAX_SCENE_DEPTH);
            if (!fail &&
                (!a.document.is_object() || !a.document.contains("objects") || !a.document["objects"].is_array())) {
                error = "a scene is an object with an \"objects\" list";
                fail = true;
            }
            a.op->progress = 0.6f;
        } else {
            // The parsed document is moved, since the entry is erased right after this stage.
            PendingLoad load{a.op->sceneName, "scenes/" + a.op->sceneName + ".json", std::move(a.document)};
            ApplySceneLoad(load);
            a.op->progress = 1.0f;
            a.op->isDone = true;
        }
        if (fail) {
            Log::Error("cannot load scene '%s': %s", a.op->sceneName.c_str(), error.c_str());
            a.op->failed = a.op->isDone = true;
        }
        if (a.op->isDone) {
            // The next load slides into position i, so the index stays put.
            asyncLoads.erase(asyncLoads.begin() + static_cast<long>(i));
            continue;
        }
        ++a.stage;
        ++i;
    }
}

void World::UnloadScenes()
{
    for (auto& scene : scenes) {
        if (scene->persistent)
            continue;
        // Systems hear of the unloading while the scene's objects still exist.
        for (size_t si = 0; si < systems.size(); ++si)
            systems[si].second->SceneUnloading(*scene);
        // A copy, so that the walk does not depend on the scene's own list staying unchanged while
        // its objects are destroyed.
        const std::vector<GameObject*> roots = scene->roots;
        bulkDestroy = true;
        for (GameObject* root : roots)
            DestroyNow(*root);
        bulkDestroy = false;
    }
    if (iterating == 0)
        CompactHookLists();
    // Scenes are erased only after the loop, because erasing inside it would invalidate the
    // iteration.
    std::erase_if(scenes, [](const std::unique_ptr<Scene>& s) { return !s->persistent; });
    FreeDestroyed();
}

void World::ApplySceneLoad(PendingLoad& load)
{
    UnloadScenes();
    // The new scene goes in front of the persistent ones that survived. Scenes are held by
    // pointer, so the reference taken next outlives changes to the vector.
    scenes.insert(scenes.begin(), std::make_unique<Scene>());
    Scene& scene = *scenes.front();
    scene.name = load.name;

    LoadContext ctx(load.file);
    // Roots are collected instead of placed one by one: a reference may name an object that comes
    // later in the list, so fixups must wait until all trees are built.
    std::vector<GameObject*> roots;
    for (const Json& node : load.document["objects"])
        if (GameObject* root = SceneLoader(*this, ctx).Build(node))
            roots.push_back(root);
    ctx.RunFixups();
    for (GameObject* root : roots)
        AddRoot(scene, *root);
    // Tested again for each root, since activating an earlier one may already have activated or
    // destroyed this one.
    for (GameObject* root : roots)
        if (root->activeSelf && !root->destroyed && !root->activeInHierarchy)
            Activate(*root);
    // LoadSceneFromText reads this count straight after an immediate load.
    lastLoadProblems = ctx.problems;
    if (ctx.problems > 0)
        Log::Warning("scene '%s' loaded with %d problem(s)", scene.name.c_str(), ctx.problems);
    for (size_t si = 0; si < systems.size(); ++si)
        systems[si].second->SceneLoaded(scene);
}

GameObject* World::Instantiate(const Template& source, Vector3 position, Quaternion rotation, GameObject* parent)
{
    if (inert) {
        Log::Error("template '%s' not made: no world is running", source.file.c_str());
        return nullptr;
    }
    LoadContext ctx(source.file);
    return BuildCopy(source.root, ctx, position, rotation, parent);
}

GameObject* World::BuildCopy(const Json& node, LoadContext& ctx, Vector3 position, Quaternion rotation,
                             GameObject* parent)
{
    GameObject* root = SceneLoader(*this, ctx).Build(node);
    if (!root)
        return nullptr;
    // References are resolved before activation, so components do not start with unresolved ones.
    // The pose is set after placement, when the parent link exists, and before activation, so they
    // start where the copy belongs.
    ctx.RunFixups();
    Place(*root, parent);
    root->SetPositionAndRotation(position, rotation);
    ActivatePlaced(*root);
    return root;
}

void World::Place(GameObject& root, GameObject* parent)
{
    // A parent from another world or one already destroyed is not an error for the caller: the
    // object becomes a root of the active scene instead.
    if (parent && parent->world != this) {
        Log::Warning("object '%s': parent '%s' belongs to another world; placed as a root instead", root.name.c_str(),
                     parent->name.c_str());
        parent = nullptr;
    }
    if (parent && !parent->destroyed) {
        root.parent = parent;
        parent->children.push_back(&root);
        SetSceneOfTree(root, parent->scene);
    } else {
        AddRoot(ActiveScene(), root);
    }
}

void World::ActivatePlaced(GameObject& root)
{
    // A root without a parent counts as having an active one.
    const bool parentActive = root.parent ? root.parent->activeInHierarchy : true;
    if (root.activeSelf && parentActive && !root.destroyed)
        Activate(root);
}

GameObject* SceneLoader::Build(const Json& node, int depth)
{
    // Children are built with the same context and overwrite the current object name, so it is put
    // back at the end for the parent's later messages. The early returns come before the name is
    // changed and need no restoring.
    const std::string savedObject = ctx.object;
    if (!node.is_object()) {
        ctx.Problem(LogLevel::Error, "an object entry must be a JSON object, got %s", JsonKindName(node));
        return nullptr;
    }
    GameObject* root = MakeObject(node, depth);
    if (!root)
        return nullptr;
    GameObject& o = *root;
    // Read first, so that problems in the remaining keys are reported under this object's name. A
    // template's copy keeps the template's name if the entry gives none.
    ReadName(node, o);
    ctx.object = o.name;
    ctx.component.clear();
    ctx.field.clear();
    // For a template's copy this enters the copy's root under the id used by the including file,
    // apart from the ids inside the template.
    RegisterId(node, o);
    ReadFields(node, o);
    ReadComponents(node, o);
    ctx.component.clear();
    ctx.field.clear();
    ReadChildren(node, o, depth);
    ctx.object = savedObject;
    return root;
}

GameObject* SceneLoader::MakeObject(const Json& node, int depth)
{
    if (!node.contains("template")) {
        GameObject& o = world.MakeUnplaced();
        o.activeSelf = true;
        return &o;
    }
    const Json& t = node["template"];
    if (!t.is_string()) {
        ctx.Problem(LogLevel::Error, "\"template\" must name a template");
        return nullptr;
    }
    // Only template nesting raises depth; plain children pass it on unchanged. A top entry has
    // depth 0, so templates at depths 0 to 15 are expanded and one at 16 is refused, which ends a
    // template that includes itself.
    if (depth >= MAX_TEMPLATE_DEPTH) {
        ctx.Problem(LogLevel::Error, "templates nest deeper than %d (a template that includes itself?)",
                    MAX_TEMPLATE_DEPTH);
        return nullptr;
    }
    const Template* source = Resources::LoadTemplate(t.get<std::string>());
    if (!source) {
        ctx.Problem(LogLevel::Error, "template '%s' could not be loaded", t.get<std::string>().c_str());
        return nullptr;
    }
    // The template's own references resolve among its own ids.
    LoadContext inner(source->file);
    inner.externals = ctx.externals;
    GameObject* root = SceneLoader(world, inner).Build(source->root, depth + 1);
    // Must run before inner goes out of scope, as its id tables go with it. The including entry's
    // own fields and components are applied only after this returns.
    inner.RunFixups();
    // Adds the template's problems to the outer count, so the final number covers all nested
    // levels.
    ctx.problems += inner.problems;
    return root;
}

void SceneLoader::ReadName(const Json& node, GameObject& o)
{
    if (const auto it = node.find("name"); it != node.end()) {
        if (it->is_string())
            o.name = it->get<std::string>();
        else
            ctx.Problem(LogLevel::Warning, "\"name\" must be text");
    }
}

void SceneLoader::RegisterId(const Json& node, GameObject& o)
{
    if (const auto it = node.find("id"); it != node.end()) {
        // An id that is not text is used in its JSON form, so 12 and "12" are the same id.
        const std::string id = it->is_string() ? it->get<std::string>() : it->dump();
        if (!ctx.objects.emplace(id, &o).second)
            ctx.Problem(LogLevel::Warning, "id '%s' is used twice; references go to the first", id.c_str());
    }
}

void SceneLoader::ReadFields(const Json& node, GameObject& o)
{
    auto readKey = [&](const char* key, auto& target) {
        if (const auto it = node.find(key); it != node.end()) {
            FieldScope scope(ctx, key);
            using V = std::remove_reference_t<decltype(target)>;
            // Reads into a copy, so a failed read leaves the object's value as it was. An absent
            // key also changes nothing, which lets an entry override just some of a template's
            // values.
            V value = target;
            if (FieldTraits<V>::Read(*it, value, ctx))
                target = value;
        }
    };
    readKey("tag", o.tag);
    // Starts from the current layer, so an absent key passes the range check and writes back the
    // same value.
    int layer = o.layer;
    readKey("layer", layer);
    if (layer < 0 || layer > 31)
        ctx.Problem(LogLevel::Warning, "layer %d is outside 0..31", layer);
    else
        o.layer = layer;
    readKey("active", o.activeSelf);
    readKey("position", o.localPosition);
    readKey("scale", o.localScale);
    if (const auto it = node.find("rotation"); it != node.end()) {
        FieldScope scope(ctx, "rotation");
        Quaternion q;
        if (FieldTraits<Quaternion>::Read(*it, q, ctx))
            o.localRotation = q;
    }
}

void SceneLoader::ReadComponents(const Json& node, GameObject& o)
{
    const auto it = node.find("components");
    if (it == node.end())
        return;
    if (!it->is_array()) {
        ctx.Problem(LogLevel::Error, "\"components\" must be a list");
        return;
    }
    const bool onTemplate = node.contains("template");
    for (const Json& cnode : *it) {
        ctx.component.clear();
        ctx.field.clear();
        ReadComponent(cnode, o, onTemplate);
    }
}

void SceneLoader::ReadComponent(const Json& cnode, GameObject& o, bool onTemplate)
{
    // Checked in this order so that "type" is looked up only in an object that has it.
    if (!cnode.is_object() || !cnode.contains("type") || !cnode["type"].is_string()) {
        ctx.Problem(LogLevel::Error, "a component entry needs a \"type\" name");
        return;
    }
    const std::string typeName = cnode["type"].get<std::string>();
    ctx.component = typeName;
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (!type || !type->isComponent || !type->createComponent) {
        ctx.Problem(LogLevel::Error, "unknown component type '%s'; skipped", typeName.c_str());
        return;
    }
    Component* c = nullptr;
    // Searched afresh for each entry, so a second entry of the same type sets the fields of the
    // first match again. Without a template each entry attaches its own component.
    if (onTemplate)
        for (Component* existing : o.componentList)
            if (&existing->Type() == type) {
                c = existing;
                break;
            }
    if (!c)
        c = o.Attach(type->createComponent(), *type);
    for (auto field = cnode.begin(); field != cnode.end(); ++field) {
        const std::string& key = field.key();
        // "type", "id" and "enabled" are handled here and never reach FindField, so a component
        // field with one of these names cannot be set from data.
        if (key == "type")
            continue;
        if (key == "id") {
            const std::string id = field->is_string() ? field->get<std::string>() : field->dump();
            if (!ctx.components.emplace(id, c).second)
                ctx.Problem(LogLevel::Warning, "id '%s' is used twice; references go to the first", id.c_str());
            continue;
        }
        if (key == "enabled") {
            FieldScope scope(ctx, key);
            FieldTraits<bool>::Read(*field, c->enabled, ctx);
            continue;
        }
        const FieldInfo* info = type->FindField(key);
        FieldScope scope(ctx, key);
        if (!info) {
            ctx.Problem(LogLevel::Warning, "%s has no such field; skipped", typeName.c_str());
            continue;
        }
        // The reader writes straight into the component, so keys that are absent keep the
        // component's present values.
        info->read(c, *field, ctx);
    }
}

void SceneLoader::ReadChildren(const Json& node, GameObject& o, int depth)
{
    const auto it = node.find("children");
    if (it == node.end())
        return;
    if (!it->is_array()) {
        ctx.Problem(LogLevel::Error, "\"children\" must be a list");
        return;
    }
    for (const Json& child : *it)
        if (GameObject* c = Build(child, depth)) {
            // Only the links are set here. The scene and activation follow for the whole tree once
            // its root is placed. Children listed on a template's entry are added after the
            // template's own.
            c->parent = &o;
            o.children.push_back(c);
        }
}
