// Reads the ELF dynamic symbol table of a library file: the exported functions it defines itself
// (an undefined symbol is one it takes from another library).
#include "host/library_exports.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <vector>

#include "host/plugin_library.h"

namespace host {
namespace {

// The parts of the file the symbol table needs, read where they lie: a library built with
// coverage or debug data is hundreds of MB, of which the dynamic symbols are a few KB.
class ElfFile {
public:
    explicit ElfFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) size_ = static_cast<uint64_t>(st.st_size);
    }
    ~ElfFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ElfFile(const ElfFile&) = delete;
    ElfFile& operator=(const ElfFile&) = delete;
    bool Open() const { return fd_ >= 0; }
    uint64_t Size() const { return size_; }
    // `count` bytes at `offset`, or false when the file has not so many there.
    bool Read(uint64_t offset, void* out, uint64_t count) const {
        if (offset > size_ || size_ - offset < count) return false;
        char* p = static_cast<char*>(out);
        while (count > 0) {
            const ssize_t n = ::pread(fd_, p, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            p += n;
            offset += static_cast<uint64_t>(n);
            count -= static_cast<uint64_t>(n);
        }
        return true;
    }
    template <class T>
    bool ReadAt(uint64_t offset, T& out) const {
        return Read(offset, &out, sizeof(T));
    }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace

std::vector<std::string> LibraryEntryPoints(const std::string& path) {
    const ElfFile file(path);
    if (!file.Open()) throw HostError("não foi possível ler a biblioteca " + path);
    auto bad = [&] { return HostError(path + " não é uma biblioteca compartilhada de 64 bits"); };

    Elf64_Ehdr eh{};
    if (!file.ReadAt(0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_type != ET_DYN || eh.e_shentsize != sizeof(Elf64_Shdr))
        throw bad();
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!sections.empty() && !file.Read(eh.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) throw bad();

    std::vector<std::string> out;
    for (const Elf64_Shdr& sh : sections) {
        if (sh.sh_type != SHT_DYNSYM || sh.sh_entsize != sizeof(Elf64_Sym) || sh.sh_link >= sections.size()) continue;
        const Elf64_Shdr& strings = sections[sh.sh_link];
        // Sizes past the file's end are refused before anything is allocated for them.
        if (strings.sh_size > file.Size() || sh.sh_size > file.Size()) throw bad();
        std::vector<char> names(strings.sh_size);
        std::vector<Elf64_Sym> symbols(sh.sh_size / sizeof(Elf64_Sym));
        if (!file.Read(strings.sh_offset, names.data(), names.size()) ||
            !file.Read(sh.sh_offset, symbols.data(), symbols.size() * sizeof(Elf64_Sym)))
            throw bad();
        for (const Elf64_Sym& sym : symbols) {
            if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF ||
                ELF64_ST_BIND(sym.st_info) == STB_LOCAL || sym.st_name >= names.size())
                continue;
            const char* name = names.data() + sym.st_name;
            const size_t room = names.size() - sym.st_name;
            const std::string text(name, strnlen(name, room));
            if (text.rfind("Ex_", 0) == 0) out.push_back(text);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace host
