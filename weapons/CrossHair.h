#pragma once
// The HUD crosshair's spread and fade: it widens while the player runs or turns fast and
// fades out while the held gun aims. Lives on the crosshair image's object; the scene
// points it at the player.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class CanvasGroup;
class Rigidbody;
class UiRect;
class WeaponHandler;
class WeaponSway;

class CrossHair : public Component
{
public:
    static constexpr float RUN_SPEED = 2.0f;   // metres per second that count as running
    static constexpr float WIDE_SCALE = 3.0f;  // times the starting width
    static constexpr float SIZE_RATE = 30.0f;  // 1/s
    static constexpr float FADE_RATE = 15.0f;  // 1/s

    Handle<WeaponHandler> targetPlayerWeapon;  // the scene's pointer to the player; its inventory after the first frame
    Handle<Rigidbody> controller;
    Handle<WeaponSway> sway;
    Handle<CanvasGroup> canvasGroup;
    Handle<UiRect> transformR;
    float startScale = 0.0f;  // width of `transformR` at the start

protected:
    void OnFirstFrame() override;
    void Update(float dt) override;
};
