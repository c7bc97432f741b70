/*
 * Keeps one list of draw callbacks sorted by order, which Add and Remove edit and DrawAll walks
 * from the bottom layer to the top.
 */
#include "engine/render/Overlay.h"

#include <algorithm>
#include <vector>

namespace
{
struct Layer
{
    OverlayDrawer drawer;
    void* context;
    int order;
};
std::vector<Layer>& Layers()
{
    static std::vector<Layer> layers;
    return layers;
}
}  // namespace

void Overlay::Add(OverlayDrawer drawer, void* context, int order)
{
    if (!drawer)
        return;
    // Drops an earlier entry for the same pair, so a callback and context are listed at most once.
    Remove(drawer, context);
    std::vector<Layer>& layers = Layers();
    // Stable by order: a later layer of the same order draws on top.
    auto at = std::upper_bound(layers.begin(), layers.end(), order, [](int o, const Layer& l) { return o < l.order; });
    layers.insert(at, {drawer, context, order});
}

void Overlay::Remove(OverlayDrawer drawer, void* context)
{
    std::vector<Layer>& layers = Layers();
    layers.erase(std::remove_if(layers.begin(), layers.end(),
                                [&](const Layer& l) { return l.drawer == drawer && l.context == context; }),
                 layers.end());
}

void Overlay::DrawAll(int widthPixels, int heightPixels)
{
    // Index loop: a drawer may remove itself while drawing.
    std::vector<Layer>& layers = Layers();
    for (size_t i = 0; i < layers.size(); ++i) {
        // A copy, since the callback may change the vector.
        const Layer layer = layers[i];
        layer.drawer(layer.context, widthPixels, heightPixels);
        // If the first layer removes itself, the second now sits at 0: i wraps below zero and ++i
        // brings it back to 0, so that layer is not skipped.
        if (i < layers.size() && (layers[i].drawer != layer.drawer || layers[i].context != layer.context))
            --i;
    }
}
