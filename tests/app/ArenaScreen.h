#pragma once
// The Arena scene in a window for picture tests: opens the window under the display, loads
// the scene on a fixed seed, steps it as the program does with scripted input, and reads
// the pixels back; picture positions are the screen's, from the bottom-left.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ai/CharacterAI.h"
#include "app/GameTypes.h"
#include "characters/CharacterHealth.h"
#include "effects/EffectsManager.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Window.h"
#include "support/TempDir.h"
#include "weapons/PlayerFire.h"
#include "weapons/Projectile.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponHandler.h"

inline constexpr float DT = 1.0f / 60.0f;

struct Pixel
{
    int r, g, b;
};

// The first colour of the arena's palette (#ff2fb4), as lit and blended on screen.
inline bool IsPaint(Pixel p)
{
    return p.r > 170 && p.b > 100 && p.g < 120 && p.r - p.g > 90;
}
// The notification's text colour.
inline bool IsNoticeText(Pixel p)
{
    return p.r > 190 && p.g > 170 && p.b < 130;
}

class ArenaScreen : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY";
        RegisterGameTypes();
        Paths::SetPersistentDataPath(data.path);
        Input::Feed::Reset();
        Application::Reset();
        Random::Seed(11);
        std::string error;
        WindowOptions options;
        options.vsync = false;
        window = Window::Open(options, error);
        ASSERT_NE(window, nullptr) << error;
        world = std::make_unique<World>();
        PrepareWorld(*world);
        ASSERT_TRUE(world->LoadScene("Arena").loaded);
        // The pictures need the gangsters where the scene puts them: their brains sleep.
        std::vector<CharacterAI*> brains;
        world->FindAll(brains);
        for (CharacterAI* brain : brains)
            brain->SetEnabled(false);
        fire = world->FindObject("Player")->GetComponent<PlayerFire>();
        inventory = world->FindObject("Player")->GetComponent<WeaponHandler>();
        ASSERT_TRUE(fire && inventory);
    }
    void TearDown() override
    {
        world.reset();
        window.reset();
        Input::Feed::Reset();
        Application::Reset();
    }

    void Script(const std::string& events)
    {
        ASSERT_TRUE(script.LoadText("{\"events\": [" + events + "]}", "arena test script"));
    }
    // One frame as the program runs it: scripted input first, the input edges last.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            script.Apply(++frame, world->Time().time);
            world->Frame(DT);
            Input::Feed::EndFrame(DT);
        }
    }
    // Steps until `done` holds, at most `limit` frames; false when it never did.
    template <class Done>
    bool StepUntil(Done done, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Step();
        }
        return done();
    }
    void Capture() { ASSERT_TRUE(window->ReadPixels(rgba, w, h)); }
    // Reads the pixels and keeps the picture, as NAME.png in the folder the log names, to
    // be looked at after a failure.
    void Capture(const std::string& name)
    {
        Capture();
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "streetpaint-arena-shots";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const std::string file = (dir / (name + ".png")).string();
        EXPECT_TRUE(window->SaveScreenshot(file)) << file;
    }
    // Screen pixels have their origin at the bottom-left; the picture's first row is the top.
    Pixel At(int x, int y) const
    {
        const uint8_t* p = &rgba[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    template <class Check>
    int CountIn(int x0, int y0, int x1, int y1, Check check) const
    {
        int n = 0;
        for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(w - 1, x1); ++x)
                n += check(At(x, y)) ? 1 : 0;
        return n;
    }
    Vector3 OnScreen(Vector3 world) const { return Camera::Main()->WorldToScreenPoint(world); }

    Projectile* Flying() const
    {
        std::vector<Projectile*> bullets;
        world->FindAll(bullets);
        for (Projectile* p : bullets)
            if (p->IsActiveAndEnabled())
                return p;
        return nullptr;
    }
    int LiveImpactParticles() const
    {
        int n = 0;
        for (const Handle<ParticleSystem>& e : EffectsManager::Instance()->bulletImpactEffects)
            if (const ParticleSystem* fx = e.Get()) {
                std::vector<ParticleSystem*> parts;
                fx->Owner().FindAllInChildren(parts);
                for (const ParticleSystem* p : parts)
                    n += p->ParticleCount();
            }
        return n;
    }

    TempDir data;
    std::unique_ptr<Window> window;
    std::unique_ptr<World> world;
    ScriptedInput script;
    PlayerFire* fire = nullptr;
    WeaponHandler* inventory = nullptr;
    uint64_t frame = 0;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
};
