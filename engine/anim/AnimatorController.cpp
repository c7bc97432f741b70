/*
 * Turns the JSON description of an animation controller into an AnimatorController whose parts
 * refer to each other by index: conditions and locomotion clips hold parameter indices,
 * transitions hold state indices within their layer. FromText and Load parse the JSON, and both
 * hand it to FromJson, where one Reader fills the parameters, then the layers; the event message
 * ids come last. Bad entries are logged with their place, then skipped or given a fallback, so one
 * mistake does not lose the rest. Load keeps its results by name until ClearCache; FromJson and
 * FromText do not touch that cache.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Assets.h"
#include "engine/core/JsonFile.h"
#include "engine/core/Log.h"

namespace
{
using nlohmann::json;

std::unordered_map<std::string, std::shared_ptr<const AnimatorController>>& Cache()
{
    // Built at the first call, so a Load during the static initialisation of another source file
    // still finds a constructed map.
    static std::unordered_map<std::string, std::shared_ptr<const AnimatorController>> cache;
    return cache;
}

// Reads while keeping the file and place of each problem for the log.
struct Reader
{
    // Both references belong to the caller, so a Reader must not outlive the FromJson call that
    // made it.
    const std::string& label;
    AnimatorController& out;
    std::string where;

    // Uses `where` as it stands, so the methods that walk the lists must set it before they read
    // an entry and again after a nested loop; otherwise the message names the last nested place.
    void Problem(const char* text, const std::string& detail = {}) const
    {
        Log::Warning("%s: %s: %s%s%s", label.c_str(), where.c_str(), text, detail.empty() ? "" : " ", detail.c_str());
    }

    // A missing key gives the fallback silently; a value of the wrong type gives it too, but with
    // a log line. Flag and Text follow the same pattern.
    float Number(const json& node, const char* key, float fallback) const
    {
        auto it = node.find(key);
        if (it == node.end())
            return fallback;
        if (!it->is_number()) {
            Problem("expected a number for", key);
            return fallback;
        }
        return it->get<float>();
    }

    // Strict: a 0 or 1 in the JSON is not taken as a boolean and yields the fallback.
    bool Flag(const json& node, const char* key, bool fallback) const
    {
        auto it = node.find(key);
        if (it == node.end())
            return fallback;
        if (!it->is_boolean()) {
            Problem("expected true or false for", key);
            return fallback;
        }
        return it->get<bool>();
    }

    // A missing key, a wrong type and "" all come back as an empty string, so callers test empty()
    // to find a name that was not given.
    std::string Text(const json& node, const char* key) const
    {
        auto it = node.find(key);
        if (it == node.end())
            return {};
        if (!it->is_string()) {
            Problem("expected a text for", key);
            return {};
        }
        return it->get<std::string>();
    }

    // Writes `v` only when all three numbers are there; on failure it keeps its old value and the
    // caller decides what to drop.
    bool Vec3(const json& node, Vector3& v) const
    {
        // The size test has to come before the indexing: reading past the end of a const json
        // array is undefined.
        if (!node.is_array() || node.size() != 3 || !node[0].is_number() || !node[1].is_number() ||
            !node[2].is_number()) {
            Problem("expected [x, y, z], got", JsonFile::Preview(node));
            return false;
        }
        v = {node[0].get<float>(), node[1].get<float>(), node[2].get<float>()};
        return true;
    }

    // Looks up by exact name and gives the index that conditions and clips store, or -1.
    // FindParameter is the counterpart for hashed ids.
    int Parameter(const std::string& name) const
    {
        for (size_t i = 0; i < out.parameters.size(); ++i)
            if (out.parameters[i].name == name)
                return static_cast<int>(i);
        return -1;
    }

    void Parameters(const json& list)
    {
        if (!list.is_array()) {
            where = "parameters";
            Problem("expected a list");
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            where = "parameters[" + std::to_string(i) + "]";
            const json& p = list[i];
            if (!p.is_object()) {
                Problem("expected an object; skipped");
                continue;
            }
            AnimatorParameterDef def;
            def.name = Text(p, "name");
            if (def.name.empty()) {
                Problem("parameter without a name; skipped");
                continue;
            }
            // Names are looked up first to last, so a second entry of the same name could never be
            // reached; the first one stays.
            if (Parameter(def.name) >= 0) {
                Problem("duplicate parameter; skipped:", def.name);
                continue;
            }
            def.id = AnimatorNameHash(def.name);
            const std::string type = Text(p, "type");
            if (type == "float" || type.empty())
                def.type = AnimatorParameterType::Float;
            else if (type == "int")
                def.type = AnimatorParameterType::Int;
            else if (type == "bool")
                def.type = AnimatorParameterType::Bool;
            else if (type == "trigger")
                def.type = AnimatorParameterType::Trigger;
            else {
                Problem("unknown parameter type; taken as float:", type);
            }
            auto d = p.find("default");
            if (d != p.end()) {
                if (d->is_boolean())
                    def.defaultBool = d->get<bool>();
                else if (d->is_number()) {
                    // One number fills all three forms, whatever the declared type: 2.7 gives the
                    // float 2.7, the int 2 and the bool true. A JSON true or false sets only the
                    // bool.
                    def.defaultFloat = d->get<float>();
                    // Clamped first: a cast of a double beyond int's range is undefined.
                    def.defaultInt = static_cast<int>(std::clamp(d->get<double>(), -2147483648.0, 2147483647.0));
                    def.defaultBool = def.defaultFloat != 0.0f;
                } else
                    Problem("default must be a number or true/false");
            }
            // Skipped entries leave no gap, so an index counts usable parameters only: when
            // parameters[1] has no name, parameters[2] of the file ends up at index 1.
            out.parameters.push_back(std::move(def));
        }
    }

    // A mask that is unknown or of the wrong type falls back to the full body, whereas a bad name
    // inside a list is only left out. An empty list, or one with only bad names, therefore gives 0
    // and not ALL_BONES.
    unsigned Mask(const json& node)
    {
        if (node.is_string()) {
            const std::string m = node.get<std::string>();
            if (m == "full")
                return ALL_BONES;
            if (m == "upperBody")
                return UPPER_BODY_BONES;
            Problem("unknown mask; the full body is used:", m);
            return ALL_BONES;
        }
        if (node.is_array()) {
            unsigned mask = 0;
            for (const json& b : node) {
                // HumanBone::Count stands for "no such bone", so an entry that is not a text and
                // an unknown name take the same path.
                const HumanBone bone = b.is_string() ? HumanBoneFromName(b.get<std::string>()) : HumanBone::Count;
                if (bone == HumanBone::Count)
                    Problem("not a bone name in the mask:", JsonFile::Preview(b));
                else
                    mask |= BoneBit(bone);
            }
            return mask;
        }
        Problem("mask must be \"full\", \"upperBody\" or a list of bone names");
        return ALL_BONES;
    }

    void Clip(const json& node, ClipDef& clip)
    {
        if (node.is_string()) {
            clip.kind = Kind(node.get<std::string>());
            return;
        }
        if (!node.is_object()) {
            Problem("clip must be a kind name or an object");
            return;
        }
        clip.kind = Kind(Text(node, "kind"));
        clip.amplitude = Number(node, "amplitude", 1.0f);
        if (clip.kind == ClipKind::Locomotion) {
            clip.xParam = FloatParameter(node, "x", "Horizontal");
            clip.yParam = FloatParameter(node, "y", "Vertical");
        }
        if (clip.kind == ClipKind::Pose) {
            auto bones = node.find("bones");
            if (bones != node.end() && bones->is_object())
                for (auto it = bones->begin(); it != bones->end(); ++it) {
                    const HumanBone bone = HumanBoneFromName(it.key());
                    if (bone == HumanBone::Count) {
                        Problem("not a bone name:", it.key());
                        continue;
                    }
                    // The bit is set only when the angles were read, so a bone with a malformed
                    // value stays out of the mask instead of being posed with angles nobody wrote.
                    if (Vec3(*it, clip.boneEuler[static_cast<int>(bone)]))
                        clip.boneMask |= BoneBit(bone);
                }
            auto hips = node.find("hips");
            if (hips != node.end())
                clip.hasHipsOffset = Vec3(*hips, clip.hipsOffset);
        }
        if (clip.kind == ClipKind::Keys) {
            clip.path = Text(node, "path");
            const std::string prop = Text(node, "property");
            if (prop == "position")
                clip.property = KeyProperty::Position;
            else if (prop == "rotation")
                clip.property = KeyProperty::Rotation;
            else if (prop == "scale" || prop.empty())
                clip.property = KeyProperty::Scale;
            else
                Problem("unknown key property; scale is used:", prop);
            auto keys = node.find("keys");
            if (keys == node.end() || !keys->is_array() || keys->empty()) {
                Problem("a keys clip needs a list of [seconds, [x, y, z]]; it does nothing");
                clip.kind = ClipKind::None;
                return;
            }
            for (const json& k : *keys) {
                ClipKey key;
                // The order of the tests matters: Vec3 comes last, after the shape is known, and
                // also stores the key's value. A bad vector is logged twice, once by Vec3 and once
                // here with the whole key.
                if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !Vec3(k[1], key.value)) {
                    Problem("bad key; skipped:", JsonFile::Preview(k));
                    continue;
                }
                key.time = k[0].get<float>();
                // Keeps the times from ever going down. With keys at 0, 0.5, 0.3 and 1 the one at
                // 0.3 is dropped; a second key at 0.5 would stay, because equal times pass.
                if (!clip.keys.empty() && key.time < clip.keys.back().time) {
                    Problem("keys must be in time order; skipped:", JsonFile::Preview(k));
                    continue;
                }
                clip.keys.push_back(key);
            }
            // Every key may have been skipped above; the clip then becomes None, just as it does
            // when the list is missing.
            if (clip.keys.empty())
                clip.kind = ClipKind::None;
        }
    }

    // Gives an index into out.parameters, or -1. Without an "x" in the clip, for example, the
    // parameter "Horizontal" is looked up; one declared as a bool is refused just like a missing
    // one.
    int FloatParameter(const json& node, const char* key, const char* fallback)
    {
        std::string name = Text(node, key);
        if (name.empty())
            name = fallback;
        const int p = Parameter(name);
        if (p < 0 || out.parameters[p].type != AnimatorParameterType::Float) {
            Problem("locomotion needs a float parameter named", name);
            return -1;
        }
        return p;
    }

    ClipKind Kind(const std::string& k)
    {
        static const std::pair<const char*, ClipKind> kinds[] = {
            {"none", ClipKind::None},
            {"idle", ClipKind::Idle},
            {"locomotion", ClipKind::Locomotion},
            {"fall", ClipKind::Fall},
            {"deathFall", ClipKind::DeathFall},
            {"fire", ClipKind::Fire},
            {"reload", ClipKind::Reload},
            {"aim", ClipKind::Aim},
            {"pose", ClipKind::Pose},
            {"keys", ClipKind::Keys},
        };
        // A clip object without a kind is not reported and moves nothing; only a name that is not
        // in the table is logged.
        if (k.empty())
            return ClipKind::None;
        for (const auto& [name, kind] : kinds)
            if (k == name)
                return kind;
        Problem("unknown clip kind; the state moves nothing:", k);
        return ClipKind::None;
    }

    // A condition that cannot be understood is kept with parameter -1 instead of being dropped.
    // Dropping it would loosen the transition: of "grounded and speed above 2", the speed test
    // alone would then be enough.
    void Conditions(const json& list, StateTransition& t)
    {
        if (!list.is_array()) {
            Problem("conditions must be a list");
            return;
        }
        for (const json& c : list) {
            TransitionCondition cond;
            const std::string param = c.is_object() ? Text(c, "parameter") : std::string();
            cond.parameter = Parameter(param);
            if (cond.parameter < 0) {
                Problem("condition on an unknown parameter; the transition can never fire:", param);
                cond.parameter = -1;
            }
            const std::string mode = c.is_object() ? Text(c, "mode") : std::string();
            // An unknown parameter counts as a bool here, so a condition without a mode takes the
            // If branch and does not log a second problem about its mode.
            const AnimatorParameterType type =
                cond.parameter >= 0 ? out.parameters[cond.parameter].type : AnimatorParameterType::Bool;
            // Only bools and triggers may leave the mode out. A float or int without one falls
            // through to the last branch, since no comparison can be assumed for it.
            if (mode == "if" ||
                (mode.empty() && (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger)))
                cond.mode = ConditionMode::If;
            else if (mode == "ifNot")
                cond.mode = ConditionMode::IfNot;
            else if (mode == "greater")
                cond.mode = ConditionMode::Greater;
            else if (mode == "less")
                cond.mode = ConditionMode::Less;
            else if (mode == "equals")
                cond.mode = ConditionMode::Equals;
            else if (mode == "notEqual")
                cond.mode = ConditionMode::NotEqual;
            else {
                Problem("unknown condition mode; the transition can never fire:", mode);
                cond.parameter = -1;
            }
            if (c.is_object())
                cond.threshold = Number(c, "threshold", 0.0f);
            t.conditions.push_back(cond);
        }
    }

    // Destinations are resolved once every state of the layer is known.
    void Transitions(const json& list, std::vector<StateTransition>& out, std::vector<std::string>& targets)
    {
        // The parameter `out` hides the Reader's controller of the same name within this method;
        // Conditions, called below, still sees the controller.
        if (!list.is_array()) {
            Problem("transitions must be a list");
            return;
        }
        for (const json& t : list) {
            if (!t.is_object()) {
                Problem("a transition must be an object; skipped");
                continue;
            }
            StateTransition tr;
            // A negative duration becomes 0, so -0.5 is stored as a fade of no length.
            tr.duration = std::max(0.0f, Number(t, "duration", 0.1f));
            tr.fixedDuration = Flag(t, "fixedDuration", false);
            // A null exitTime counts as none given. The contains() test must come first, because
            // indexing a const json object with a missing key is undefined.
            if (t.contains("exitTime") && !t["exitTime"].is_null()) {
                tr.hasExitTime = true;
                tr.exitTime = Number(t, "exitTime", 1.0f);
            }
            tr.offset = Number(t, "offset", 0.0f);
            tr.canTransitionToSelf = Flag(t, "canTransitionToSelf", false);
            if (auto c = t.find("conditions"); c != t.end())
                Conditions(*c, tr);
            // With neither conditions nor an exit time nothing would hold the transition back.
            // Conditions marked with parameter -1 still count here, so such a transition is kept.
            if (tr.conditions.empty() && !tr.hasExitTime) {
                Problem("a transition without conditions needs an exit time; skipped");
                continue;
            }
            // `out` and `targets` must grow together: resolve() in Layer finds the destination
            // name of a transition by its position.
            out.push_back(std::move(tr));
            targets.push_back(Text(t, "to"));
        }
    }

    void Layer(const json& node, size_t index)
    {
        const std::string at = "layers[" + std::to_string(index) + "]";
        where = at;
        if (!node.is_object()) {
            Problem("expected an object; skipped");
            return;
        }
        AnimatorLayerDef layer;
        layer.name = Text(node, "name");
        // The default name and weight go by the place in the JSON list: the first layer starts at
        // weight 1, later ones at 0 unless "weight" says otherwise.
        if (layer.name.empty())
            layer.name = index == 0 ? "Base Layer" : "Layer " + std::to_string(index);
        layer.defaultWeight = Mathf::Clamp01(Number(node, "weight", index == 0 ? 1.0f : 0.0f));
        if (auto m = node.find("mask"); m != node.end())
            layer.boneMask = Mask(*m);
        layer.ikPass = Flag(node, "ikPass", false);

        struct Pending
        {
            std::vector<std::string> targets;
        };
        // Runs parallel to layer.states: entry s holds the destination names of the transitions of
        // state s.
        std::vector<Pending> stateTargets;
        Pending anyTargets;
        // A lasting empty array, so that `states` can refer either to it or to the document
        // without copying. A missing list then ends in the same message as an empty one.
        static const json NONE = json::array();
        const auto statesAt = node.find("states");
        const json& states = statesAt == node.end() ? NONE : *statesAt;
        if (!states.is_array() || states.empty()) {
            Problem("a layer needs a list of states; skipped");
            return;
        }
        for (size_t s = 0; s < states.size(); ++s) {
            where = at + ".states[" + std::to_string(s) + "]";
            const json& st = states[s];
            if (!st.is_object()) {
                Problem("expected an object; skipped");
                continue;
            }
            AnimatorStateDef def;
            def.name = Text(st, "name");
            if (def.name.empty()) {
                Problem("a state needs a name; skipped");
                continue;
            }
            def.hash = AnimatorNameHash(def.name);
            where += " '" + def.name + "'";
            // Compares hashes and not names, because FindState knows a state only by its hash: of
            // two states with the same hash the second could never be found. The cleared name
            // serves as the skip mark after the loop.
            for (const AnimatorStateDef& other : layer.states)
                if (other.hash == def.hash) {
                    Problem("duplicate state name; skipped");
                    def.name.clear();
                }
            if (def.name.empty())
                continue;
            def.length = Number(st, "length", 1.0f);
            // Written as a negated comparison so that a NaN fails as well. The limit is 0.001, so
            // 0.0005 is also replaced by 1.
            if (!(def.length > 0.001f)) {
                Problem("length must be above 0; 1 s is used");
                def.length = 1.0f;
            }
            def.speed = Number(st, "speed", 1.0f);
            def.loop = Flag(st, "loop", true);
            if (auto c = st.find("clip"); c != st.end())
                Clip(*c, def.clip);
            if (def.clip.kind == ClipKind::Keys && !st.contains("length"))
                def.length = std::max(0.001f, def.clip.keys.back().time);
            Pending pending;
            if (auto t = st.find("transitions"); t != st.end())
                Transitions(*t, def.transitions, pending.targets);
            if (auto e = st.find("events"); e != st.end()) {
                if (!e->is_array())
                    Problem("events must be a list");
                else
                    for (const json& ev : *e) {
                        AnimationEventDef event;
                        event.function = ev.is_object() ? Text(ev, "function") : std::string();
                        if (event.function.empty()) {
                            Problem("an event needs a function name; skipped");
                            continue;
                        }
                        event.time = ev.is_object() ? Number(ev, "time", 0.0f) : 0.0f;
                        // Event times are fractions of the state's length, not seconds: 0.5 is
                        // halfway through, and 1.3 is pulled back to 1.
                        if (event.time < 0.0f || event.time > 1.0f) {
                            Problem("event time must be within 0..1; clamped");
                            event.time = Mathf::Clamp01(event.time);
                        }
                        def.events.push_back(std::move(event));
                    }
            }
            if (auto b = st.find("behaviours"); b != st.end()) {
                if (!b->is_array())
                    Problem("behaviours must be a list");
                else
                    for (const json& spec : *b) {
                        const std::string type = spec.is_object() ? Text(spec, "type") : std::string();
                        if (type.empty()) {
                            Problem("a behaviour needs a type; skipped");
                            continue;
                        }
                        // A copy, since the document is const; without "type" it holds only the
                        // behaviour's own fields.
                        json fields = spec;
                        fields.erase("type");
                        def.behaviours.push_back({type, std::move(fields)});
                    }
            }
            // Both pushes must stay together, after the last `continue` of this loop, or the names
            // in stateTargets would shift against the states.
            layer.states.push_back(std::move(def));
            stateTargets.push_back(std::move(pending));
        }
        if (layer.states.empty()) {
            where = at;
            Problem("no usable state; layer skipped");
            return;
        }
        where = at + ".anyState";
        if (auto a = node.find("anyState"); a != node.end())
            Transitions(*a, layer.anyState, anyTargets.targets);

        // Turns destination names into state indices and closes the gaps in place. If the second
        // of three transitions has an unknown target, the third moves to slot 1 and the list
        // shrinks to two. Names are read with i, the position before the move, as `targets` is not
        // compacted. A missing "to" is an empty name, which no state has, so that transition goes
        // too.
        auto resolve = [&](std::vector<StateTransition>& list, const std::vector<std::string>& targets) {
            size_t keep = 0;
            for (size_t i = 0; i < list.size(); ++i) {
                int dest = -1;
                for (size_t s = 0; s < layer.states.size(); ++s)
                    if (layer.states[s].name == targets[i])
                        dest = static_cast<int>(s);
                if (dest < 0) {
                    Problem("transition to an unknown state; skipped:", targets[i]);
                    continue;
                }
                list[i].destination = dest;
                // Skips the move while nothing has been dropped, as it would move an element onto
                // itself.
                if (keep != i)
                    list[keep] = std::move(list[i]);
                ++keep;
            }
            list.resize(keep);
        };
        // Runs after all states are read, so a transition may lead to a state further down the
        // list. Only states of this layer are searched.
        for (size_t s = 0; s < layer.states.size(); ++s) {
            where = at + ".states '" + layer.states[s].name + "'";
            resolve(layer.states[s].transitions, stateTargets[s].targets);
        }
        where = at + ".anyState";
        resolve(layer.anyState, anyTargets.targets);

        where = at;
        const std::string def = Text(node, "defaultState");
        // Index 0 exists, because a layer without usable states has already returned.
        layer.defaultState = 0;
        if (!def.empty()) {
            bool found = false;
            for (size_t s = 0; s < layer.states.size(); ++s)
                if (layer.states[s].name == def) {
                    layer.defaultState = static_cast<int>(s);
                    found = true;
                }
            if (!found)
                Problem("unknown default state; the first state is used:", def);
        }
        // A skipped layer leaves no gap either: if layers[1] of the file is unusable, layers[2]
        // gets index 1 here.
        out.layers.push_back(std::move(layer));
    }
};
}  // namespace

// Does not return null: data that is not an object, or has no usable layers, gives a controller
// without layers and a log line.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& data, const std::string& label)
{
    auto controller = std::make_shared<AnimatorController>();
    controller->name = label;
    if (!data.is_object()) {
        Log::Warning("%s: an animator controller must be an object", label.c_str());
        return controller;
    }
    Reader reader{label, *controller, {}};
    // Must come before the layers, because conditions and locomotion clips look up their
    // parameters while they are being read; read later, each of those lookups would give -1.
    if (auto p = data.find("parameters"); p != data.end())
        reader.Parameters(*p);
    static const json NONE = json::array();
    const auto layersAt = data.find("layers");
    const json& layers = layersAt == data.end() ? NONE : *layersAt;
    if (!layers.is_array() || layers.empty())
        Log::Warning("%s: an animator controller needs a list of layers", label.c_str());
    else
        for (size_t i = 0; i < layers.size(); ++i)
            reader.Layer(layers[i], i);
    // Every string is in its final place now: event names may be hashed and pointed to.
    for (AnimatorLayerDef& layer : controller->layers)
        for (AnimatorStateDef& state : layer.states)
            for (AnimationEventDef& e : state.events)
                e.message = MessageId(e.function.c_str());
    // The events should stay where they are from here on: moving a short std::string also moves
    // its characters, which would leave a pointer to the old text dangling.
    return controller;
}

// Null only when the text is not valid JSON; JSON of the wrong shape goes through FromJson and
// gives a controller without layers.
std::shared_ptr<AnimatorController> AnimatorController::FromText(std::string_view text, const std::string& label)
{
    Json data;
    std::string error;
    if (!Assets::ParseJson(text, label, data, error)) {
        Log::Warning("%s", error.c_str());
        return nullptr;
    }
    return FromJson(data, label);
}

// Later calls with the same name share one controller, which is why it is handed out as const.
// Failures are not stored, so a missing or broken file is tried and logged again at the next call.
std::shared_ptr<const AnimatorController> AnimatorController::Load(std::string_view name)
{
    auto& cache = Cache();
    const std::string key(name);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    // Tested before the name becomes part of a path. The cache may be asked earlier, since only
    // names that passed this test are ever stored in it.
    if (!Assets::ValidName(name)) {
        Log::Warning("animator controller '%s': not a valid name", key.c_str());
        return nullptr;
    }
    const std::string path = Assets::Root() + "/animation/" + key + ".json";
    Json data;
    std::string error;
    if (!Assets::ReadJsonFile(path, data, error)) {
        Log::Warning("animator controller '%s': %s", key.c_str(), error.c_str());
        return nullptr;
    }
    auto controller = FromJson(data, "animation/" + key + ".json");
    // FromJson has set the name to its label, "animation/NAME.json", which suits the log; the
    // plain name replaces it.
    controller->name = key;
    cache[key] = controller;
    return controller;
}

void AnimatorController::ClearCache()
{
    // Drops only the cache's own references. A controller still held elsewhere lives on, and the
    // next Load of its name reads the file again into a separate object.
    Cache().clear();
}

// Takes the hash of the name and gives an index into `parameters`, the same one that
// TransitionCondition::parameter holds, or -1.
int AnimatorController::FindParameter(int id) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == id)
            return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(int layer, int hash) const
{
    // A layer of -1 is out of range here like any other bad index; searching several layers for a
    // state is left to the caller.
    if (layer < 0 || layer >= static_cast<int>(layers.size()))
        return -1;
    const auto& states = layers[layer].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].hash == hash)
            return static_cast<int>(i);
    return -1;
}
