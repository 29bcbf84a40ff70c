// Reads the ELF dynamic symbol table of a library file: the exported functions it defines itself
// (an undefined symbol is one it takes from another library).
#include "host/library_exports.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/plugin_library.h"

namespace host {
namespace {

template <class T>
bool ReadAt(const std::vector<char>& file, uint64_t offset, T& out) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

}  // namespace

std::vector<std::string> LibraryEntryPoints(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError("não foi possível ler a biblioteca " + path);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bad = [&] { return HostError(path + " não é uma biblioteca compartilhada de 64 bits"); };

    Elf64_Ehdr eh{};
    if (!ReadAt(file, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_type != ET_DYN || eh.e_shentsize != sizeof(Elf64_Shdr))
        throw bad();
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    for (size_t i = 0; i < sections.size(); ++i)
        if (!ReadAt(file, eh.e_shoff + i * sizeof(Elf64_Shdr), sections[i])) throw bad();

    std::vector<std::string> out;
    for (const Elf64_Shdr& sh : sections) {
        if (sh.sh_type != SHT_DYNSYM || sh.sh_entsize != sizeof(Elf64_Sym) || sh.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[sh.sh_link];
        if (strings.sh_offset > file.size() || file.size() - strings.sh_offset < strings.sh_size) throw bad();
        for (uint64_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym sym{};
            if (!ReadAt(file, sh.sh_offset + k * sizeof(Elf64_Sym), sym)) throw bad();
            if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF ||
                ELF64_ST_BIND(sym.st_info) == STB_LOCAL || sym.st_name >= strings.sh_size)
                continue;
            const char* name = file.data() + strings.sh_offset + sym.st_name;
            const size_t room = strings.sh_size - sym.st_name;
            const std::string text(name, strnlen(name, room));
            if (text.rfind("Ex_", 0) == 0) out.push_back(text);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace host
