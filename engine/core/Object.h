#pragma once
// Base of everything that lives in a scene (objects and components) and the weak
// handle that tells whether its target has been destroyed.

#include <cstdint>
#include <type_traits>
#include <vector>

class Object
{
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False from the moment it is destroyed (the memory lives on until the frame ends).
    bool IsAlive() const;
    uint32_t Slot() const { return slot; }
    uint32_t Generation() const { return generation; }

protected:
    void MarkDestroyed();

private:
    uint32_t slot = 0;
    uint32_t generation = 0;
};

// Slot table of living objects; a slot's generation moves on when its object dies.
namespace LiveTable
{
bool Alive(uint32_t slot, uint32_t generation);
int LiveCount();
} // namespace LiveTable

// Weak reference: Get() yields the target while it lives, and nullptr once destroyed.
template <class T>
class Handle
{
public:
    Handle() = default;
    Handle(T* target) { Set(target); }
    Handle& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    T* Get() const { return ptr && LiveTable::Alive(slot, generation) ? ptr : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const T* other) const { return Get() == other; }
    void Reset() { ptr = nullptr; }

private:
    void Set(T* target)
    {
        ptr = target;
        if (target) {
            const Object* o = target;
            slot = o->Slot();
            generation = o->Generation();
        }
    }

    T* ptr = nullptr;
    uint32_t slot = 0;
    uint32_t generation = 0;
};
