/*
 * Runs the life of one message: enabling it plays the opening, Tick adds game time until `ended`
 * is set, and Close plays the closing and schedules the destruction. Running out of life closes
 * nothing here; NotificationManager::Advance sees the flag, drops the message from its list and
 * then closes it.
 */
#include "hud/GameplayNotification.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Text.h"

void GameplayNotification::OnEnabled()
{
    Open();
    ended = false;
}

void GameplayNotification::Open()
{
    PlayState("Open");
}

void GameplayNotification::Close()
{
    // A second close would only ask for the same destruction again.
    if (closing)
        return;
    closing = true;
    PlayState("Close");
    Destroy(Owner(), CLOSE_DELAY);
}

void GameplayNotification::DestroyNotofocation()
{
    Close();
}

void GameplayNotification::Tick()
{
    if (ended)
        return;
    timer += GetWorld().Time().deltaTime;
    // Reaching the limit exactly counts: with lifeTime 1 and frames of 0.25 s, the fourth Tick
    // ends it.
    if (timer >= lifeTime)
        ended = true;
}

void GameplayNotification::SetText(std::string_view text)
{
    if (Text* t = notifText.Get())
        t->SetText(text);
    else
        Log::WarningOnce(this, "%s on '%s': no notifText to show the message in", TypeName(), Owner().Name().c_str());
}

void GameplayNotification::PlayState(const char* state)
{
    if (Animator* animator = GetComponent<Animator>())
        animator->Play(state);
    else
        Log::WarningOnce(this, "%s on '%s': no animator to play its opening and closing", TypeName(),
                         Owner().Name().c_str());
}
