#pragma once
// The arena's stand-in for the player's firing controller: "Fire1" fires the held gun
// (automatic guns while it is held, the others once per press), R reloads, the number
// keys switch among the guns (1 to 9 in list order, 0 the empty hand), and the pointer is
// held while playing: Escape lets it go, a click takes it back. Lives on the player's
// object in the Arena scene; aiming ("Fire2") stays with each gun.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class Animator;
class ThirdPersonCameraRig;
class Weapon;

class ArenaFireDriver : public Component
{
public:
    static constexpr int EMPTY_HAND = -1;  // `currentWeapon` while the hand is empty

    std::vector<Handle<Weapon>> weapons;  // keys 1 to 9, in this order
    Handle<Weapon> emptyHand;             // key 0
    int currentWeapon = 0;                // index into `weapons`, or EMPTY_HAND
    std::vector<Color> colors;            // the paint palette
    int currentColor = 0;                 // index into `colors`
    bool cycleColors = true;              // each shot moves on to the next colour
    // Layers of the aiming ray: all but "Ignore Raycast" (2) and the player (11).
    int shootLayers = ~((1 << 2) | (1 << 11));
    Handle<ThirdPersonCameraRig> cameraRig;  // its mouse turning rests while the pointer is free
    Handle<Animator> body;                   // the character's own: aim pose, fire and reload
    bool capturePointer = true;              // hold the pointer from the first frame
    int shots = 0;                           // shots fired so far

    // Holds `index` (EMPTY_HAND for the empty hand) and switches every other gun off.
    void Select(int index);
    void SelectEmptyHand() { Select(EMPTY_HAND); }
    // One shot of the held gun now, if it may fire; an empty magazine reloads instead.
    void Shoot();
    // Reloads the held gun unless its magazine is full or a reload runs.
    void Reload();
    void CapturePointer();
    void FreePointer();

    Weapon* Held() const;
    Color PaintColor() const;

protected:
    void OnAlive() override;
    void OnFirstFrame() override;
    void Update(float dt) override;
    void OnDisabled() override;

private:
    void ReadSwitchKeys();
    int PaintIndex() const;
    void PoseBody();

    float rigSensitivityX = 0.0f;  // the rig's own values, kept while the pointer is free
    float rigSensitivityY = 0.0f;
    bool rigPaused = false;
    bool wasReloading = false;
};
