#pragma once
// Base of the messages the notification manager shows: the component on a message's UI
// object, beside its animator ("Open", "Close"). The manager ticks it and closes it.

#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class Text;

class GameplayNotification : public Component
{
public:
    float lifeTime = 1.0f;  // game seconds before it closes
    Handle<Text> notifText;
    bool ended = false;
    float timer = 0.0f;  // game seconds lived

    void Open();
    // Plays "Close"; the object is destroyed 0.5 game seconds later.
    void Close();
    void DestroyNotofocation();
    // Advances the life by this frame's game time; sets `ended` once it has run out.
    void Tick();
    void SetText(std::string_view text);
    bool Closing() const { return closing; }

    static constexpr float CLOSE_DELAY = 0.5f;  // game seconds from "Close" to destruction

protected:
    void OnEnabled() override;

private:
    void PlayState(const char* state);

    bool closing = false;
};
