// make_module: writes an executable file for tests and samples.
//
//     make_module ne|lx FLAGS DESCRIPTION OUTPUT
//
// FLAGS is the module flags word (decimal, or hexadecimal with 0x).
#include "module_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>

int main(int argc, char *argv[]) {
    if (argc != 5 || (std::strcmp(argv[1], "ne") != 0 && std::strcmp(argv[1], "lx") != 0)) {
        std::fprintf(stderr, "usage: make_module ne|lx FLAGS DESCRIPTION OUTPUT\n");
        return 2;
    }
    try {
        ModuleSpec module;
        module.format = std::strcmp(argv[1], "ne") == 0 ? ModuleFormat::kNE : ModuleFormat::kLX;
        module.flags = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 0));
        module.description = argv[3];
        const std::string bytes = WriteModule(module);
        std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "make_module: cannot write %s\n", argv[4]);
            return 1;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_module: %s\n", e.what());
        return 1;
    }
    return 0;
}
