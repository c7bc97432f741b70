#pragma once
// Registers every component and record type the program's scenes can name.

void RegisterGameTypes();
