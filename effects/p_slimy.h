// p_slimy.h — the slimy part's time smear, exposed so it can be checked on its own, and the
// release of its ring of past pictures.
//
// The part's entry points are in effects/parts.h. Single-threaded like the part itself.
#pragma once

constexpr int slime_ring = 110;  // past cube pictures kept
constexpr int slime_hack = 152;  // row offset of the delay pattern

// The ring slot whose picture row `row` of the cube's window shows while `current` receives
// this frame's picture: the delay grows by one frame every two rows and wraps around the ring.
constexpr int slime_slot(int current, int row) {
    return (current + (row + slime_hack) / 2) % slime_ring;
}

// Empties the ring, as after initialisation: the smear then shows only frames drawn from now on.
void slimy_forget();

// Releases the ring; nothing in the demo calls it (the process exit does).
void slimy_free();
