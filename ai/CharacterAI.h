#pragma once
// The brain of a computer-controlled fighting character. While its motor is active and has
// a target it walks a navigation path towards a random point near the target, planning
// again every couple of seconds, and ticks the character's shooting. It wakes when hit or
// when the player walks into its wake zone, and raises `OnEnemyDestroyed` at a knock-out.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Events.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/nav/NavMesh.h"

class AIShooting;
class CharacterHealth;
class CharacterMotor;
class Collider;
class InputHandler;
struct Hit;

class CharacterAI : public Component
{
public:
    using EnemyDestroyed = Event<>;
    static inline EnemyDestroyed OnEnemyDestroyed;  // every knock-out of a character not of team 1

    static constexpr float CORNER_REACHED = 1.0f;   // units from a corner that count as there
    static constexpr float MAX_TRAVEL_TIME = 2.0f;  // seconds of travel before a new plan
    static constexpr float MAX_STAY_TIME = 1.5f;    // upper bound of the drawn dwell limit
    static constexpr int MIN_RADIUS = 10;           // units around the target, inclusive
    static constexpr int MAX_RADIUS = 20;           // exclusive
    static constexpr int WALKABLE_AREA_MASK = 1;
    static constexpr size_t MAX_CORNERS = 256;

    Handle<AIShooting> shooting;
    Handle<CharacterMotor> states;
    Handle<InputHandler> input;
    float moveStayTime = 0.0f;   // seconds: dwell limit near corners, drawn at every plan
    float stayTimer = 0.0f;      // seconds within a unit of the current corner since the plan
    float moveTimer = 0.0f;      // seconds farther than that since the plan
    std::vector<Vector3> paths;  // the current path's corners
    NavMeshPath path;            // reused by every plan
    int curentPathIndex = 0;

    void OnHit(const Hit& hit);
    void OnKnockOut(const Hit& hit);
    // Plans towards a random point near `target`; the corners land in `out` (reused).
    void GetNewCorners(Vector3 target, std::vector<Vector3>& out);
    void HandPathMovement();
    // The wake rule of a collider entering the character's trigger volume.
    void WakeBy(Collider& other);

protected:
    void OnFirstFrame() override;
    void Update(float dt) override;
    void OnTriggerEnter(Collider& other) override;

private:
    void Plan();
    void Wake(GameObject& by);

    Handle<CharacterHealth> health;  // a knocked-out character neither walks nor shoots
    bool started = false;
};
