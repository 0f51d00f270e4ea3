// p_radial.h — the "radial" part beyond its two registered entries (effects/parts.h).
//
// The picture can be loaded from any path (tests, tools). Single-threaded.
#pragma once

// Loads the 640 x 480 picture that radial_run smears. False after reporting why (a console
// prints it on standard error) when the file is unreadable or has another size.
bool radial_load(const char* path);
