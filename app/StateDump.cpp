#include "app/StateDump.h"

#include "core/DataHandler.h"
#include "core/save/GameDataCodec.h"
#include "core/save/GameDataJson.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Serialization.h"
#include "engine/core/World.h"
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
    if (!handler)
        return nullptr;
    std::string text;
    std::string error;
    if (!GraphToJson(GameDataToGraph(handler->data), text, error)) {
        Log::Warning("dump: the data handler's record cannot be written: %s", error.c_str());
        return nullptr;
    }
    Json record = Json::parse(text, nullptr, false);
    if (record.is_discarded()) {
        Log::Warning("dump: the data handler's record did not read back as JSON");
        return nullptr;
    }
    return record;
}

Json ServicesSection()
{
    Json list = Json::array();
    for (const ServiceLog::Entry& e : ServiceLog::Entries())
        list.push_back(
            {{"kind", ServiceLog::KindName(e.kind)}, {"text", e.text}, {"frame", e.frame}, {"time", e.time}});
    return list;
}
}  // namespace

Json StateDump(const World& world)
{
    Json doc = world.Dump();
    doc["application"] = ApplicationSection(world);
    doc["gameData"] = GameDataSection();
    doc["services"] = ServicesSection();
    return doc;
}

DumpFile::~DumpFile()
{
    if (file)
        std::fclose(file);
}

bool DumpFile::Open(const std::string& path)
{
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
    return std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fputc('\n', file) != EOF &&
           std::fflush(file) == 0;
}
