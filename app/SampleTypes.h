#pragma once
// Components of the small sample scene that shows the engine's hooks, messages,
// delayed calls and routines at work.

void RegisterSampleTypes();
