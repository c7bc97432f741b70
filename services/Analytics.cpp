/*
 * Keeps one analytics object alive across scenes and passes screen titles to the service log.
 */
#include "services/Analytics.h"

#include "engine/core/Engine.h"
#include "services/ServiceLog.h"

Analytics* Analytics::Instance()
{
    return Singleton<Analytics>::Instance();
}

void Analytics::OnAlive()
{
    // A duplicate must leave before KeepAcrossScenes, or it would be marked to outlive its scene
    // as well.
    if (!Singleton<Analytics>::Claim(this)) {
        Destroy(Owner());
        return;
    }
    Owner().KeepAcrossScenes();
}

void Analytics::LogScreen(std::string_view title)
{
    ServiceLog::Record(ServiceRequest::ScreenHit, title);
}

void RegisterServiceTypes()
{
    RegisterComponent<Analytics>("Analytics");
}
