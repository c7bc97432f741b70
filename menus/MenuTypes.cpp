/*
 * Ties the menu components' members to their data keys and adds state dumps for what lives outside
 * the fields. The dumps report class-wide values next to each instance's own.
 */
#include "menus/MenuTypes.h"

#include "engine/core/Serialization.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiRect.h"
#include "menus/ScreenResolutionHandler.h"
#include "menus/UIScaller.h"

void RegisterMenuTypes()
{
    RegisterComponent<ScreenResolutionHandler>("ScreenResolutionHandler")
        .Field("referenceAspectRatio", &ScreenResolutionHandler::referenceAspectRatio)
        .Method("setCanvasScalers", &ScreenResolutionHandler::setCanvasScalers)
        .DumpState([](const ScreenResolutionHandler& s, Json& out) {
            // True just for the component the class-wide handle points to, so with several in a
            // scene the dump shows which one came alive last.
            out["Instance"] = ScreenResolutionHandler::Instance == &s;
        });
    // Images may be left out of the data, since OnAlive then fills the list from the strip's
    // children. Update overwrites height, but keeps a minY that is not 0.
    RegisterComponent<UIScaller>("UIScaller")
        .Field("LeftClick", &UIScaller::LeftClick)
        .Field("RightClick", &UIScaller::RightClick)
        .Field("ScrollClick", &UIScaller::ScrollClick)
        .Field("Container", &UIScaller::Container)
        .Field("TestButton", &UIScaller::TestButton)
        .Field("images", &UIScaller::images)
        .Field("lastSelected", &UIScaller::lastSelected)
        .Field("height", &UIScaller::height)
        .Field("minY", &UIScaller::minY)
        .DumpState([](const UIScaller&, Json& out) {
            // The class-wide selection the painter reads.
            out["current"] = UIScaller::current ? Json(UIScaller::current->Name()) : Json(nullptr);
            // These are statics, so every UIScaller dumps the same values.
            out["selected"] = UIScaller::selected;
            out["DecalSize"] = UIScaller::DecalSize;
        });
}
