#pragma once
// The scene's one object of a manager class, in the two forms the game uses:
//  - registered when it comes alive: `if (!Singleton<T>::Claim(this)) { Destroy(Owner()); return; }`
//    (a later duplicate removes itself and the first one stays);
//  - looked up in the loaded scenes on first use: `Singleton<T>::Lookup("There Is No ... In The Scene")`,
//    which logs the manager's fixed error text and yields none when the scene has no such manager.
// A destroyed instance reads as none in both forms.

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

template <class T>
class Singleton
{
public:
    static T* Instance() { return current.Get(); }

    static bool Claim(T* self)
    {
        T* existing = current.Get();
        if (existing && existing != self)
            return false;
        current = self;
        return true;
    }

    static void Release(T* self)
    {
        if (current.Get() == self)
            current.Reset();
    }

    static T* Lookup(const char* errorText)
    {
        if (T* t = current.Get())
            return t;
        T* found = World::Current().FindFirst<T>();
        if (!found) {
            Log::Write(LogLevel::Error, errorText);
            return nullptr;
        }
        current = found;
        return found;
    }

private:
    static inline Handle<T> current;
};
