/*
 * Fetches the shared table by resource name, gives bounds-checked access to its level rows, and
 * registers the record types with their field names.
 */
#include "core/RuntimeResources.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

RuntimeResources* RuntimeResources::Instance()
{
    RuntimeResources* table = Resources::Load<RuntimeResources>(RESOURCE_NAME);
    if (!table)
        Log::Write(LogLevel::Error, "There is no resouce manager in the resources folder");
    return table;
}

const Levels* RuntimeResources::Level(int index) const
{
    // The sign test comes first: cast to size_t, -1 would become a huge index. With 3 levels, 0 to
    // 2 pass and 3 gives null.
    if (index < 0 || index >= static_cast<int>(levels.size()))
        return nullptr;
    // Points into the levels vector, so it holds only while that vector is not resized.
    return &levels[static_cast<size_t>(index)];
}

void RegisterRuntimeResourcesTypes()
{
    RegisterRecord<Levels>("Levels")
        .Field("levelName", &Levels::levelName)
        .Field("sceneName", &Levels::sceneName)
        .Field("levelTime", &Levels::levelTime)
        .Field("cashReward", &Levels::cashReward);
    RegisterRecord<GunSkin>("GunSkin")
        .Field("gunName", &GunSkin::gunName)
        .Field("uiImages", &GunSkin::uiImages)
        .Field("textures", &GunSkin::textures);
    RegisterRecord<RuntimeResources>("RuntimeResources")
        .Field("levels", &RuntimeResources::levels)
        .Field("playerCharacters", &RuntimeResources::playerCharacters)
        .Field("characterImages", &RuntimeResources::characterImages)
        .Field("AICharacters", &RuntimeResources::AICharacters)
        .Field("gunSkins", &RuntimeResources::gunSkins);
}
