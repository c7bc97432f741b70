#pragma once
// The scene's pool of floating damage numbers, on the UI canvas that carries them. It
// makes 10 texts from the "popup" template on its first frame and grows by one whenever
// a text is asked for while all are on screen; it never shrinks.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class Canvas;
class PopupText;

class PopupTextPool : public Component
{
public:
    static constexpr int START_COUNT = 10;

    // The idle texts, the one idle longest first. Capacity is kept, so handing out and
    // taking back allocate nothing.
    std::vector<Handle<PopupText>> textPool;
    int count = 0;  // idle texts, refreshed every frame; for inspection only
    Handle<Canvas> canvas;

    // The scene's pool: the last one that came alive; nullptr when there is none.
    static PopupTextPool* Instance();

    // The text idle longest, hidden (the caller shows and places it); grows the pool by
    // one at `pos` when none is idle. nullptr only when the template cannot be made.
    PopupText* Get(Vector3 pos);
    void AddShots(int amount, Vector3 pos);
    void ReturnToPool(PopupText& popupText);

    int Idle() const { return static_cast<int>(textPool.size()); }
    // Texts the pool has made so far, idle or shown.
    int Made() const { return made; }

protected:
    void OnAlive() override;
    void OnFirstFrame() override;
    void Update(float dt) override;
    void OnDestroyed() override;

private:
    // One text made from the template under the canvas, hidden and queued.
    bool MakeOne(Vector3 pos, Quaternion rot);
    void Push(PopupText& t);
    PopupText* Pop();

    int made = 0;
    bool filled = false;
};
