/*
 * Two components that exercise each other: a pinger's routine sends a rising count to its target
 * once a second, and a beacon stores that count while blinking on a repeating call. Delayed calls
 * go by message id, so the Receiver entries at the end are what lead them to Blink and Finish.
 */
#include "app/SampleTypes.h"

#include "app/AppMessages.h"
#include "engine/core/Engine.h"

namespace
{
// A lamp that blinks on a repeating call and counts the pings it receives.
class Beacon : public Component
{
public:
    float blinkPeriod = 0.5f;  // game seconds between blinks
    int blinks = 0;
    int pings = 0;
    bool lit = false;

    void Blink()
    {
        lit = !lit;
        ++blinks;
    }
    void OnPing(int count)
    {
        // Takes over the sender's count instead of adding one, so a beacon that missed pings jumps
        // to the current figure.
        pings = count;
        Log::Debug("Beacon '%s' pinged (%d)", Owner().Name().c_str(), count);
    }

protected:
    void OnAlive() override { Log::Debug("Beacon '%s' alive", Owner().Name().c_str()); }
    // The first blink comes one full period after enabling, so at 0.5 s and then 1.0 s with the
    // default. The period is read only here, and the matching cancel in OnDisabled keeps a second
    // enabling from adding a second repeating call.
    void OnEnabled() override { CallRepeating(MSG_BLINK, blinkPeriod, blinkPeriod); }
    void OnDisabled() override { CancelCall(MSG_BLINK); }
};

// Pings its target once a second from a routine, spins, and stops after `runTime`.
class Pinger : public Component
{
public:
    Handle<GameObject> target;
    float runTime = 3.0f;     // game seconds until Finish
    float spinSpeed = 90.0f;  // degrees per second
    int sent = 0;
    bool finished = false;

    void Finish()
    {
        finished = true;
        // PingLoop has no exit of its own; this is what ends it.
        StopAllRoutines();
        Log::Debug("Pinger finished after %d pings", sent);
    }

protected:
    void OnFirstFrame() override
    {
        if (!target)
            Log::Warning("Pinger on '%s': no target to ping", Owner().Name().c_str());
        CallLater(MSG_FINISH, runTime);
        StartRoutine(PingLoop());
    }
    void Update(float dt) override
    {
        // Scaling by dt keeps the rate per second: 90 degrees at a 0.02 s frame is a turn of 1.8.
        if (!finished)
            Owner().SetLocalRotation(Owner().LocalRotation() * Quaternion::Euler(0.0f, spinSpeed * dt, 0.0f));
    }

private:
    Routine PingLoop()
    {
        for (;;) {
            co_await Wait::Seconds(1.0f);
            // Counted before the target is looked up, so the number rises even when there is no
            // one to ping.
            ++sent;
            if (GameObject* t = target.Get())
                t->SendMessage(MSG_ON_PING, sent);
        }
    }
};
}  // namespace

void RegisterSampleTypes()
{
    RegisterComponent<Beacon>("Beacon")
        .Field("blinkPeriod", &Beacon::blinkPeriod)
        .Field("blinks", &Beacon::blinks)
        .Field("pings", &Beacon::pings)
        .Field("lit", &Beacon::lit)
        .Receiver(MSG_BLINK, &Beacon::Blink)
        .Receiver(MSG_ON_PING, &Beacon::OnPing);
    RegisterComponent<Pinger>("Pinger")
        .Field("target", &Pinger::target)
        .Field("runTime", &Pinger::runTime)
        .Field("spinSpeed", &Pinger::spinSpeed)
        .Field("sent", &Pinger::sent)
        .Field("finished", &Pinger::finished)
        .Receiver(MSG_FINISH, &Pinger::Finish);
}
