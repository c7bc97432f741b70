#pragma once
// Lets a computer-controlled character fire its gun: each tick, while its brain hunts, it
// measures the angle to the target, looks down the line of fire from head height, runs
// the gun's fire timer and fires one bullet of a random paint colour when the gun is
// ready, the target is inside the cone and an opponent is in the line. In the
// animator's inverse-kinematics pass it turns head and body towards the target.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "weapons/PaintData.h"

class CharacterMotor;
class Weapon;

class AIShooting : public Component
{
public:
    static constexpr float LOOK_RAISE = 0.5f;  // units above the target's origin the head looks at

    float weaponDamage = 0.0f;  // copied into the gun's gunPower on the first frame
    PaintData paintData;
    Handle<CharacterMotor> motor;
    Handle<Weapon> weapon;
    float sightRange = 60.0f;  // units
    float shootAngle = 60.0f;  // degrees, half-angle of the cone around the facing
    float sightHeight = 2.2f;  // units above the origin where the sight ray starts; below the
                               // top of the scene's characters, or the ray passes over them
    float angle = 0.0f;        // degrees to the target at the last tick
    bool hasTarget = false;
    bool enemyInSight = false;

    // One frame of aiming and firing; `delta` is not used, the gun keeps its own time.
    void Tick(float delta);
    void OnAnimatorIK(int layer);

protected:
    void OnAlive() override;
    void OnFirstFrame() override;

private:
    float timerLeft = -1.0f;  // the gun's fireTimer as the last tick left it; -1 before the first
};
