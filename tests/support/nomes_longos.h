// Names as long as the schema allows, for the page tests of the layouts that print them: each row
// gets a name of its own in one of three shapes (words with accents up to the column's size, one
// word without a space, a name of 60 characters), and a PDF's text is searched for them whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/report/printer.h"

namespace nomes_longos {

// The characters (code points) of a UTF-8 text.
inline size_t Caracteres(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Name `chave` in shape `forma` (0: words with accents and spaces, `tamanho` characters; 1: one word
// of `tamanho` characters; 2: words of 60 characters). The key leads, so every name differs.
inline std::string Nome(long long chave, size_t tamanho, int forma) {
    static const char* const palavras[] = {"Açúcar", "Cristal", "Orgânico", "Fubá", "Mimoso", "Feijão", "Carioca", "Pão",
                                           "Integral", "Maçã", "Água", "Óleo", "Refinado", "Coração", "Goiabada", "Cascão"};
    if (forma == 2) tamanho = 60;
    std::string s = "N" + std::to_string(chave);
    for (size_t k = static_cast<size_t>(chave);; ++k) {
        std::string p = palavras[k % (sizeof palavras / sizeof *palavras)];
        if (forma != 1) p = " " + p;
        const size_t falta = tamanho - Caracteres(s);
        if (Caracteres(p) >= falta) {
            // The last word cut to the size, on a character's start.
            size_t bytes = 0, chars = 0;
            while (bytes < p.size() && chars < falta) {
                ++bytes;
                while (bytes < p.size() && (static_cast<unsigned char>(p[bytes]) & 0xC0) == 0x80) ++bytes;
                ++chars;
            }
            s += p.substr(0, bytes);
            if (s.back() == ' ') s.back() = 'x';
            return s;
        }
        s += p;
    }
}

// The text a PDF reader finds: the PDF's text layer in the order it was written, with every
// space and line break left out, so a name wrapped over lines of its row reads as one.
inline std::string TextoSemEspacos(const std::string& texto) {
    std::string out;
    for (char c : texto)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\f' && c != '\t') out += c;
    return out;
}

inline std::string TextoDoPdf(const std::string& pdf) {
    std::string out;
    if (report::RunProgram({"pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"}, &out) != 0) return {};
    return out;
}

}  // namespace nomes_longos
