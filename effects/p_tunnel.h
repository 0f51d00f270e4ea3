// p_tunnel.h — the "tunnel" part beyond its two registered entries (effects/parts.h).
//
// The texture can be loaded from any path (tests, tools) and a frame drawn for a time in
// seconds. Single-threaded, like the renderer it drives.
#pragma once

#include <cstdint>

// Loads the 512 x 512 wall texture and hands it to the renderer. False after reporting why (a
// console prints it on standard error) when the file is unreadable or has another size.
bool tunnel_load(const char* path);
// Draws one frame for t seconds into fb with the current replica count.
void tunnel_render(float t);
// The replica count used for a script parameter: below 1 gives 1, above 307200 gives 307200.
uint32_t tunnel_replica_for(int32_t param);
// Releases nothing; kept for the shell's cleanup.
void tunnel_cleanup();
