#pragma once
// Registers the floating damage numbers' types.

void RegisterPopupTypes();
