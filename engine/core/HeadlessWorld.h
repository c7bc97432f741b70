#pragma once
// A world stepped with a fixed frame time and no window: tests, the autoplay and benchmarks.

#include <string>

#include "engine/core/World.h"

class HeadlessWorld : public World
{
public:
    explicit HeadlessWorld(float frameSeconds = 1.0f / 60.0f, float timeScale = 1.0f) : frameSeconds(frameSeconds)
    {
        Time().timeScale = timeScale;
    }

    // A new active object holding one component of type T.
    template <class T>
    T& Spawn(std::string name = "Spawned", GameObject* parent = nullptr)
    {
        return CreateObject(std::move(name), parent).AddComponent<T>();
    }

    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            Frame(frameSeconds);
    }

    float frameSeconds;
};
