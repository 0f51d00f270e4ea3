// main.cpp — meshgen: writes the glow part's built-in mesh as C++ source to the given path.
#include <cstdio>

#include "tools/meshgen/mesh_gen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: meshgen <output .cpp>\n");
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
