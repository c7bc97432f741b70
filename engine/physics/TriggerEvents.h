#pragma once
// Turns the enter and leave of its object's trigger volume into event lists bound in
// scene data: doors, checkpoints, zones that wake a group. Sits beside the trigger
// collider; a body that walks into other volumes can carry one too.
//
// In a scene:
//   { "type": "TriggerEvents", "tag": "Player", "once": true,
//     "onEnter": [{ "target": "gate", "call": "SetActive", "arg": false }] }

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"

class TriggerEvents : public Component
{
public:
    EventList onEnter;  // a matching object's first collider came in
    EventList onLeave;  // that object's last collider went out (or it was switched off or destroyed)
    std::string tag;    // only objects with this tag count; empty: any object
    bool once = false;  // only the first matching object's enter and leave are raised, ever

    // Matching objects inside the volume now.
    int InsideCount() const { return static_cast<int>(inside.size()); }

protected:
    void OnAlive() override;
    void OnDisabled() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerLeave(Collider& other) override;

private:
    // One object inside; an object with several colliders enters once per collider.
    // Kept by slot and generation: a destroyed object still leaves, and is never read.
    struct Occupant
    {
        uint32_t slot = 0;
        uint32_t generation = 0;
        int colliders = 0;
    };

    Occupant* Find(const GameObject& object);

    std::vector<Occupant> inside;
    bool spent = false;  // `once`: the enter has been raised
};
