#pragma once
// Short messages over the game that open, stack in slots, and close by themselves.

#include <string_view>
#include <vector>

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class GameObject;
class GameplayNotification;
class MainNotification;
class SmallNotification;

class NotificationManager : public Component
{
public:
    TemplateRef smallNotifTemplate;                     // carries a SmallNotification
    TemplateRef mainNotifTemplate;                      // carries a MainNotification
    std::vector<Handle<SmallNotification>> smaalNotif;  // live small messages, oldest first
    std::vector<Handle<MainNotification>> mainNotiffs;  // live main messages, oldest first
    Handle<GameObject> smallNotifContainer;
    Handle<GameObject> mainNotifContainer;

    // The registered manager, else the scene's first one; nullptr (with its fixed error
    // line) when the scene has none.
    static NotificationManager* Instance();

    void ShowMainNotification(std::string_view text);
    void SmallNotifNormal(std::string_view text);
    void SmallNotifNormalScaleable(std::string_view text, bool val);

    static constexpr float SMALL_SLOT_HEIGHT = 70.0f;   // canvas units, stacking upwards
    static constexpr float MAIN_SLOT_HEIGHT = -150.0f;  // canvas units, stacking downwards
    static constexpr float GLIDE_RATE = 5.0f;           // share of the way per game second

protected:
    void OnAlive() override;
    void OnDestroyed() override;
    void Update(float dt) override;

private:
    template <class T>
    T* Make(const TemplateRef& source, const Handle<GameObject>& container, std::string_view text);
    template <class T>
    static void Advance(std::vector<Handle<T>>& list, float slotHeight, float dt);
};
