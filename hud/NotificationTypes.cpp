/*
 * Binds text names to the fields and methods of the notification components, the dialog request
 * and its panel, in chains that pass a member's name together with a pointer to it. The names are
 * plain strings, so renaming a member in C++ leaves its registered name as it was until the string
 * is edited too.
 */
#include "hud/NotificationTypes.h"

#include "engine/core/Serialization.h"
#include "engine/ui/Text.h"
#include "hud/GameplayNotification.h"
#include "hud/MainNotification.h"
#include "hud/NativeDialog.h"
#include "hud/NativeDialogService.h"
#include "hud/NotificationManager.h"
#include "hud/SmallNotification.h"

void RegisterNotificationTypes()
{
    RegisterComponent<GameplayNotification>("GameplayNotification")
        .Field("lifeTime", &GameplayNotification::lifeTime)
        .Field("notifText", &GameplayNotification::notifText)
        .Field("ended", &GameplayNotification::ended)
        .Field("timer", &GameplayNotification::timer)
        .Method("Open", &GameplayNotification::Open)
        .Method("Close", &GameplayNotification::Close)
        .Method("DestroyNotofocation", &GameplayNotification::DestroyNotofocation);
    // The shared fields and methods are listed once, on GameplayNotification, and Base ties both
    // message kinds to that list; MainNotification adds nothing of its own here.
    RegisterComponent<MainNotification>("MainNotification").Base<GameplayNotification>();
    RegisterComponent<SmallNotification>("SmallNotification")
        .Base<GameplayNotification>()
        .Field("notifType", &SmallNotification::notifType);
    RegisterComponent<NotificationManager>("NotificationManager")
        .Field("smallNotifTemplate", &NotificationManager::smallNotifTemplate)
        .Field("mainNotifTemplate", &NotificationManager::mainNotifTemplate)
        .Field("smaalNotif", &NotificationManager::smaalNotif)
        .Field("mainNotiffs", &NotificationManager::mainNotiffs)
        .Field("smallNotifContainer", &NotificationManager::smallNotifContainer)
        .Field("mainNotifContainer", &NotificationManager::mainNotifContainer)
        .Method("ShowMainNotification", &NotificationManager::ShowMainNotification)
        .Method("SmallNotifNormal", &NotificationManager::SmallNotifNormal);
    // NativeDialog goes through RegisterRecord with fields alone, while DialogPanel is registered
    // as a component and also exposes its two answers as methods.
    RegisterRecord<NativeDialog>("NativeDialog")
        .Field("title", &NativeDialog::title)
        .Field("message", &NativeDialog::message)
        .Field("yesButton", &NativeDialog::yesButton)
        .Field("noButton", &NativeDialog::noButton)
        .Field("urlString", &NativeDialog::urlString);
    RegisterComponent<DialogPanel>("DialogPanel")
        .Field("urlString", &DialogPanel::urlString)
        .Method("Yes", &DialogPanel::Yes)
        .Method("No", &DialogPanel::No);
}
