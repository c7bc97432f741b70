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
}  // namespace LiveTable

// Weak reference: Get() yields the target while it lives, and nullptr once destroyed.
// T may be an interface that components implement; its target must still be an Object.
template <class T>
class Handle
{
public:
    Handle() = default;
    Handle(T* target) { Set(target); }
    template <class U>
    requires std::is_convertible_v<U*, T*> Handle(const Handle<U>& other) { Set(other.Get()); }
    Handle& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    T* Get() const { return ptr && LiveTable::Alive(slot, generation) ? ptr : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // Two handles are equal when they hold the same living target (dead ones all equal null).
    bool operator==(const T* other) const { return Get() == other; }
    template <class U>
    bool operator==(const Handle<U>& other) const
    {
        return Get() == other.Get();
    }
    // Was given a target that has since been destroyed (a field set in data whose target died).
    bool Expired() const { return ptr && !LiveTable::Alive(slot, generation); }
    // Refers to exactly this object, alive or not: for bookkeeping while the target is torn down.
    bool Holds(const T* target) const
    {
        const Object* o = target ? AsObject(target) : nullptr;
        return o && ptr == target && slot == o->Slot() && generation == o->Generation();
    }
    void Reset() { ptr = nullptr; }

private:
    void Set(T* target)
    {
        ptr = target;
        slot = 0;
        generation = 0;
        if (!target)
            return;
        if (const Object* o = AsObject(target)) {
            slot = o->Slot();
            generation = o->Generation();
        } else {
            // Not a scene object: nothing could ever tell its death, so hold nothing.
            ptr = nullptr;
        }
    }

    static const Object* AsObject(const T* target)
    {
        if constexpr (std::is_base_of_v<Object, T>)
            return target;
        else
            return dynamic_cast<const Object*>(target);
    }

    T* ptr = nullptr;
    uint32_t slot = 0;
    uint32_t generation = 0;
};
