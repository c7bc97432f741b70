#pragma once
// Test fixtures: a component that writes each hook it receives into a shared log,
// so one assertion proves a whole order.

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/HeadlessWorld.h"

inline std::vector<std::string>& HookLog()
{
    static std::vector<std::string> log;
    return log;
}

class Recorder : public Component
{
public:
    static inline std::string nextLabel = "r";  // taken by the next recorder made
    std::string label = nextLabel;

    void Note(const char* hook) { HookLog().push_back(label + "." + hook); }

protected:
    void OnAlive() override { Note("Alive"); }
    void OnEnabled() override { Note("Enabled"); }
    void OnDisabled() override { Note("Disabled"); }
    void OnFirstFrame() override { Note("FirstFrame"); }
    void Update(float) override { Note("Update"); }
    void FixedUpdate(float) override { Note("Fixed"); }
    void AfterUpdate(float) override { Note("After"); }
    void OnDestroyed() override { Note("Destroyed"); }
};

inline Recorder& AddRecorder(GameObject& o, const std::string& label)
{
    Recorder::nextLabel = label;
    Recorder& r = o.AddComponent<Recorder>();
    Recorder::nextLabel.assign(1, 'r');  // GCC 12 warns wrongly about assigning a literal here
    return r;
}

// Joins the log into one line for readable failures.
inline std::string Joined()
{
    std::string out;
    for (const std::string& s : HookLog())
        out += (out.empty() ? "" : " ") + s;
    return out;
}
