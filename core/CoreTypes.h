#pragma once
// Registers the progression folder's component and record types.

void RegisterCoreTypes();
