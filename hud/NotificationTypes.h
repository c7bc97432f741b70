#pragma once
// Registers the notification manager, its two message kinds and the dialog request.

void RegisterNotificationTypes();
