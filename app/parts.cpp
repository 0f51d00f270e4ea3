// parts.cpp — the registration table: one line per effect, in the order the timeline needs.
#include "app/startup.h"
#include "demo/demo.h"
#include "effects/p_slimy.h"  // the ring: its length and how it is emptied
#include "effects/parts.h"

namespace {

// The 3D parts report failure as -1; the timeline wants a boolean.
bool slimy_init_wrapper() { return slimy_init() != -1; }
bool amiga_init_wrapper() { return amiga_init() != -1; }
bool glow_init_wrapper() { return glow_init() != -1; }

struct Entry {
    const char* name;
    Part part;
};

// "slimy" first: its initialisation re-creates the renderer context, which forgets the
// textures that amiga and glow create in theirs.
const Entry part_table[] = {
    {"slimy", {slimy_init_wrapper, slimy_run, nullptr, slime_ring, slimy_forget}},
    {"tunnel", {tunnel_init, tunnel_run}},
    {"radial", {radial_init, radial_run}},
    {"amiga", {amiga_init_wrapper, amiga_run}},
    {"glow", {glow_init_wrapper, glow_run}},
    {"eclipse", {eclipse_init, eclipse_run, eclipse_init_with_progress}},
};

}  // namespace

void register_parts() {
    for (const Entry& e : part_table) add_part(e.part, e.name);
}
