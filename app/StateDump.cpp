/*
 * Builds one JSON document from the world's own dump plus a section for each service, and appends
 * such documents to a file. The section builders look systems up without creating them and write
 * null, zeros or defaults where one is absent, so a dump does not bring a system into being. The
 * audio section is the exception to pure reading: it marks the recorded sounds as shown, so two
 * dumps in a row do not list the same ones.
 */
#include "app/StateDump.h"

#include "core/DataHandler.h"
#include "core/save/GameDataCodec.h"
#include "core/save/GameDataJson.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Serialization.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "services/ServiceLog.h"

namespace
{
const char* ReachabilityName(NetworkReachability value)
{
    switch (value) {
    case NetworkReachability::NotReachable: return "NotReachable";
    case NetworkReachability::ViaCarrier: return "ViaCarrier";
    case NetworkReachability::ViaLocalArea: return "ViaLocalArea";
    }
    // Reached only by a value outside the enumerators above; the switch has no default case.
    return "?";
}

Json ApplicationSection(const World& world)
{
    Json app = Json::object();
    app["targetFrameRate"] = Application::TargetFrameRate();
    app["sleepTimeout"] = Application::SleepTimeout();
    app["timeScale"] = world.Time().timeScale;
    app["fixedDeltaTime"] = world.Time().fixedDeltaTime;
    app["cursorVisible"] = Application::CursorVisible();
    app["cursorLocked"] = Application::CursorLocked();
    app["reachability"] = ReachabilityName(Application::Reachability());
    app["lastOpenedURL"] = Application::LastOpenedURL();
    app["quitRequested"] = Application::QuitRequested();
    return app;
}

// The record in the same form `streetpaint-save dump` prints for the file, so a check can
// hold the two side by side.
Json GameDataSection()
{
    const DataHandler* handler = DataHandler::Instance();
    // A null pointer becomes JSON null, so the key "gameData" is present even without a handler or
    // after a failed conversion.
    if (!handler)
        return nullptr;
    std::string text;
    std::string error;
    if (!GraphToJson(GameDataToGraph(handler->data), text, error)) {
        Log::Warning("dump: the data handler's record cannot be written: %s", error.c_str());
        return nullptr;
    }
    // With exceptions turned off, a parse failure comes back as a discarded value, which has to be
    // tested before the record is used.
    Json record = Json::parse(text, nullptr, false);
    if (record.is_discarded()) {
        Log::Warning("dump: the data handler's record did not read back as JSON");
        return nullptr;
    }
    return record;
}

Json Vector(Vector3 v)
{
    return Json::array({v.x, v.y, v.z});
}

Json ColorJson(Color c)
{
    // Goes through the field writer for Color, so the form of a color is decided in one place.
    SaveContext save;
    return FieldTraits<Color>::Write(c, save);
}

// A renderer's own copy sits beside it in "scenes"; the shared ones it was copied from
// are written here once, so a check can tell a flash on a copy from a change to all.
void AddShared(Json& materials, const Material* m)
{
    // Materials are keyed by name: unnamed ones have no key, and of several with the same name
    // only the first is written.
    if (m && !m->IsInstance() && !m->Name().empty() && !materials.contains(m->Name()))
        materials[m->Name()] = m->ToJson();
}

Json RenderSection(const World& world)
{
    const RenderSystem* system = world.FindSystem<RenderSystem>();
    // A copy, so without a render system the section shows the default settings under the same
    // keys.
    const RenderSettings settings = system ? system->settings : RenderSettings{};
    Json s = Json::object();
    s["fog"] = settings.fog;
    // A fixed text; the settings are not asked for a mode.
    s["fogMode"] = "ExponentialSquared";
    s["fogColor"] = ColorJson(settings.fogColor);
    s["fogDensity"] = settings.fogDensity;
    s["ambientLight"] = ColorJson(settings.ambientLight);
    s["skybox"] = settings.Sky().Name();
    s["skyExposure"] = settings.SkyExposure();
    s["shadows"] = settings.shadows;
    s["shadowDistance"] = settings.shadowDistance;

    Json materials = Json::object();
    AddShared(materials, &settings.Sky());
    std::vector<Renderer*> renderers;
    world.FindAll(renderers, true);
    // A renderer without a shared material is listed with the default one.
    for (const Renderer* r : renderers)
        AddShared(materials, r->SharedMaterial() ? r->SharedMaterial() : Materials::Default());
    std::vector<ParticleSystem*> particles;
    world.FindAll(particles, true);
    for (const ParticleSystem* p : particles)
        AddShared(materials, &p->DrawMaterial());
    return {{"settings", std::move(s)}, {"materials", std::move(materials)}};
}

Json SoundJson(const AudioPlayRecord& r)
{
    Json j = Json::object();
    j["clip"] = r.clipName;
    // A sound played at a point reports null here instead of a source name.
    j["source"] = r.atPoint ? Json(nullptr) : Json(r.sourceName);
    // Tested at dump time, so a source destroyed since the sound started still shows its recorded
    // name, with false here.
    j["sourceAlive"] = static_cast<bool>(r.sourceHandle);
    j["oneShot"] = r.oneShot;
    j["atPoint"] = r.atPoint;
    j["loop"] = r.loop;
    j["volume"] = r.volume;
    j["pitch"] = r.pitch;
    j["gain"] = r.gain;
    j["pan"] = r.pan;
    j["position"] = Vector(r.position);
    j["time"] = r.time;
    return j;
}

// The sounds since the previous dump are taken from the record and marked as shown.
Json AudioSection(const World& world)
{
    Json a = Json::object();
    AudioSystem* system = world.FindSystem<AudioSystem>();
    // Asked only once a system has opened it: the dump must not open a device itself.
    a["backend"] = system ? Json(Audio::Backend().Name()) : Json(nullptr);
    const AudioListener* listener = AudioListener::Active();
    a["listener"] = {{"object", listener ? Json(listener->Owner().Name()) : Json(nullptr)},
                     {"volume", AudioListener::volume}};
    Json mixers = Json::array();
    for (const AudioMixer* m : AudioMixers::Live()) {
        Json snapshots = Json::array();
        // The weight is asked of the mixer, since it is not read from the snapshot itself.
        for (const AudioMixerSnapshot& snap : m->snapshots)
            snapshots.push_back({{"name", snap.name}, {"weight", m->SnapshotWeight(snap)}});
        Json groups = Json::array();
        for (const AudioMixerGroup& g : m->groups)
            groups.push_back({{"name", g.name}, {"gain", g.gain}});
        mixers.push_back({{"name", m->name}, {"snapshots", std::move(snapshots)}, {"groups", std::move(groups)}});
    }
    a["mixers"] = std::move(mixers);
    Json sounds = Json::array();
    if (system) {
        for (int i = 0; i < system->SinceDumpCount(); ++i)
            sounds.push_back(SoundJson(*system->SinceDump(i)));
        a["soundsLost"] = system->SinceDumpLost();
        a["voicesPlaying"] = system->ActiveCount();
        // Must come after the loop and the lost count, because it starts the next dump's list;
        // moved up, the sounds of this interval would go unreported.
        system->MarkDumped();
    } else {
        // The same keys are written without an audio system, so a reader need not test for them.
        a["soundsLost"] = 0;
        a["voicesPlaying"] = 0;
    }
    a["sounds"] = std::move(sounds);
    return a;
}

Json PhysicsSection(const World& world)
{
    const Physics* physics = world.FindSystem<Physics>();
    return {{"fixedDeltaTime", world.Time().fixedDeltaTime}, {"steps", physics ? physics->StepCount() : 0}};
}

Json ServicesSection()
{
    Json list = Json::array();
    // Nothing is marked or cleared here, unlike the sounds, so entries still in the log appear
    // again in the next dump.
    for (const ServiceLog::Entry& e : ServiceLog::Entries())
        list.push_back(
            {{"kind", ServiceLog::KindName(e.kind)}, {"text", e.text}, {"frame", e.frame}, {"time", e.time}});
    return list;
}
}  // namespace

Json StateDump(const World& world)
{
    // The world's dump is the base object; the sections are added to it as further top-level keys
    // and would replace any of the same name.
    Json doc = world.Dump();
    doc["application"] = ApplicationSection(world);
    doc["gameData"] = GameDataSection();
    doc["services"] = ServicesSection();
    doc["render"] = RenderSection(world);
    doc["audio"] = AudioSection(world);
    doc["physics"] = PhysicsSection(world);
    return doc;
}

DumpFile::~DumpFile()
{
    if (file)
        std::fclose(file);
}

bool DumpFile::Open(const std::string& path)
{
    // Opening again closes the earlier file first. If the new one cannot be created, file is null,
    // IsOpen reports false and Append refuses.
    if (file)
        std::fclose(file);
    file = std::fopen(path.c_str(), "w");
    return file != nullptr;
}

bool DumpFile::Append(const Json& document)
{
    if (!file)
        return false;
    // Names and texts come from scene data and need not be valid UTF-8.
    const std::string line = document.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The steps run in order and stop at the first failure. True means the text, its line break
    // and the flush all succeeded; after false, part of a line may already be in the file.
    return std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fputc('\n', file) != EOF &&
           std::fflush(file) == 0;
}
