/*
 * Keeps callbacks in one ordered vector of slots, which hold either an object with a typed thunk
 * or a std::function with a token. Raise walks the slots by index and counts its own depth.
 * Removal during a raise only blanks a slot; the outermost raise erases blanked slots when it
 * ends, so indices stay valid throughout.
 */
#pragma once
// Class-wide events: static multicast callbacks. Listeners subscribe while enabled;
// Raise calls them in subscription order; unsubscribing during a raise is safe, and a
// listener added during a raise is first called by the next one.

#include <cstdint>
#include <functional>
#include <vector>

template <class... Args>
class Event
{
public:
    using Token = uint64_t;

    // Member listener: Subscribe<&Listener::OnEnemyDown>(this).
    template <auto Method, class T>
    void Subscribe(T* listener)
    {
        // The same object and method pair is removed before it is added, so a repeated
        // subscription holds one slot, at the end of the order.
        Unsubscribe<Method>(listener);
        slots.push_back({listener, &Thunk<Method, T>, {}, 0});
    }
    template <auto Method, class T>
    void Unsubscribe(T* listener)
    {
        for (Slot& s : slots)
            if (s.target == listener && s.thunk == &Thunk<Method, T>)
                Kill(s);
    }
    Token Subscribe(std::function<void(Args...)> fn)
    {
        // Tokens start at 1; member slots carry 0, which is why a search by token refuses 0.
        slots.push_back({nullptr, nullptr, std::move(fn), ++lastToken});
        return lastToken;
    }
    void Unsubscribe(Token token)
    {
        for (Slot& s : slots)
            if (s.token == token && token != 0)
                Kill(s);
    }

    void Raise(Args... args)
    {
        ++raising;
        // Slots are not erased while raising is above zero, so this count stays within the vector.
        const size_t count = slots.size();
        for (size_t i = 0; i < count; ++i) {
            Slot& s = slots[i];
            if (s.thunk)
                s.thunk(s.target, args...);
            else if (s.fn)
                s.fn(args...);
        }
        // A listener may raise the same event again; the inner raise leaves the erasing to the
        // outer one.
        if (--raising == 0 && dirty)
            Compact();
    }

    int Count() const
    {
        int n = 0;
        // Blanked slots can still be in the vector during a raise and are not counted.
        for (const Slot& s : slots)
            n += (s.thunk || s.fn) ? 1 : 0;
        return n;
    }
    void Clear()
    {
        for (Slot& s : slots)
            Kill(s);
        if (raising == 0)
            Compact();
    }

private:
    struct Slot
    {
        void* target;
        void (*thunk)(void*, Args...);
        std::function<void(Args...)> fn;
        Token token;
    };

    // Each Method and T pair has its own function, whose address identifies the subscription.
    // Unsubscribing through a base class pointer picks another T and finds no match.
    template <auto Method, class T>
    static void Thunk(void* target, Args... args)
    {
        (static_cast<T*>(target)->*Method)(args...);
    }

    void Kill(Slot& s)
    {
        s.target = nullptr;
        s.thunk = nullptr;
        s.fn = nullptr;
        s.token = 0;
        dirty = true;
        if (raising == 0)
            Compact();
    }
    void Compact()
    {
        // Keeps the order of the remaining slots, and with it the order of calls.
        std::erase_if(slots, [](const Slot& s) { return !s.thunk && !s.fn; });
        dirty = false;
    }

    std::vector<Slot> slots;
    Token lastToken = 0;
    int raising = 0;
    bool dirty = false;
};
