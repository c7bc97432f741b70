/*
 * Gives each object a slot and a generation, so that a weak handle can tell its dead target from a
 * newer object in the same slot. Construction makes the generation odd and MarkDestroyed() makes
 * it even. The slot is reused only after the destructor has run.
 */
#include "engine/core/Object.h"

namespace
{
// Generation per slot; odd while the slot's object lives. Freed slots are reused.
std::vector<uint32_t> generations{0};
std::vector<uint32_t> freeSlots;
int liveCount = 0;
}  // namespace

Object::Object()
{
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(generations.size());
        generations.push_back(0);
    }
    generation = ++generations[slot];  // odd: alive
    ++liveCount;
}

Object::~Object()
{
    MarkDestroyed();
    freeSlots.push_back(slot);
}

bool Object::IsAlive() const
{
    return generations[slot] == generation;
}

void Object::MarkDestroyed()
{
    // Makes repeated calls harmless: after an early call the table holds 2 against the object's 1,
    // so the destructor's call doesn't lower liveCount again.
    if (generations[slot] == generation) {
        ++generations[slot];
        --liveCount;
    }
}

namespace LiveTable
{
bool Alive(uint32_t slot, uint32_t generation)
{
    return slot < generations.size() && generations[slot] == generation;
}

int LiveCount()
{
    return liveCount;
}
}  // namespace LiveTable
