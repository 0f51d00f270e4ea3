// parts.cpp — the part table and its registration with the timeline.
#include "effects/parts.h"

#include "demo/demo.h"
#include "effects/eclipse.h"
#include "effects/p_amiga.h"
#include "effects/p_glow.h"
#include "effects/p_radial.h"
#include "effects/p_slimy.h"
#include "effects/p_tunnel.h"

namespace {

template <class P>
std::unique_ptr<Part> make() {
    return std::make_unique<P>();
}

}  // namespace

const std::vector<PartKind>& part_table() {
    static const std::vector<PartKind> table = {
        {"slimy", make<SlimyPart>}, {"tunnel", make<TunnelPart>}, {"radial", make<RadialPart>},
        {"amiga", make<AmigaPart>}, {"glow", make<GlowPart>},     {"eclipse", make<EclipsePart>},
    };
    return table;
}

PartNames part_table_names() {
    PartNames names;
    const std::vector<PartKind>& table = part_table();
    for (unsigned i = 0; i < table.size(); ++i) names[table[i].name] = i;
    return names;
}

PartValueTables part_table_values() {
    PartValueTables tables;
    for (const PartKind& kind : part_table()) tables.push_back(kind.make()->values());
    return tables;
}

void register_parts() {
    for (const PartKind& kind : part_table()) add_part(kind.make(), kind.name);
}
