// main.cpp — meshgen: writes the glow part's built-in mesh as C++ source to the given path.
#include <cstdio>

#include "app/frontend/help.h"
#include "tools/meshgen/mesh_gen.h"

int main(int argc, char** argv) {
    constexpr const char* usage = "usage: meshgen <output .cpp>\n";
    if (argc == 2 && is_help_switch(argv[1])) {
        std::fputs(usage, stdout);
        std::fputs("Writes the glow part's built-in mesh as C++ source (effects/glow_mesh.cpp is its output).\n",
                   stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return 1;
    }
    const std::string text = meshgen::mesh_source(meshgen::build_mesh());
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "meshgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
