// The fragment and slot resolution of the sales SQL texts (see sql_texto.h).
#include "reports/sales/common/sql_texto.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "platform/rtl/exception.h"

namespace sales_common {

namespace {

// The state of one assembly, made fresh by each MontaSql call, so slot values never carry over
// from one text to another. `pacotes` is held by reference and must outlive the call.
struct Montagem {
    const std::vector<const Pacote*>& pacotes;
    std::map<std::string, std::string> valores, padroes;
    std::vector<std::string> pilha;                          // the files being expanded, to refuse a cycle
    std::vector<std::map<std::string, std::string>> argumentos;  // NOME=valor of each include, innermost last
};

[[noreturn]] void Falha(const std::string& arquivo, const std::string& texto) {
    throw rtl::Exception("Texto SQL " + arquivo + ": " + texto);
}

const char* Procura(const Montagem& m, const std::string& arquivo) {
    // Packages are tried in the order given, so an edition's file hides a same-named one further
    // down the list.
    for (const Pacote* p : m.pacotes)
        if (const char* t = p->Procura(arquivo)) return t;
    return nullptr;
}

std::string Apara(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string Substitui(const Montagem& m, const std::string& arquivo, const std::string& texto, int nivel) {
    // Each value used is itself substituted one level deeper; past eight nested levels the slots
    // are taken as referring to each other and the text is refused.
    if (nivel > 8) Falha(arquivo, "valores que se referem a si mesmos");
    std::string r;
    size_t pos = 0;
    for (;;) {
        size_t a = texto.find("{{", pos);
        if (a == std::string::npos) break;
        size_t b = texto.find("}}", a + 2);
        if (b == std::string::npos) Falha(arquivo, "{{ sem }}");
        const std::string nome = texto.substr(a + 2, b - a - 2);
        const std::string* valor = nullptr;
        // Lookup runs from the innermost include's arguments outward, then `--@valor`, then
        // `--@padrao`. A "}}" with no "{{" before it stays as plain text.
        for (auto it = m.argumentos.rbegin(); it != m.argumentos.rend() && !valor; ++it)
            if (auto v = it->find(nome); v != it->end()) valor = &v->second;
        if (!valor)
            if (auto v = m.valores.find(nome); v != m.valores.end()) valor = &v->second;
        if (!valor)
            if (auto d = m.padroes.find(nome); d != m.padroes.end()) valor = &d->second;
        if (!valor) Falha(arquivo, "valor não definido: " + nome);
        r += texto.substr(pos, a - pos);
        r += Substitui(m, arquivo, *valor, nivel + 1);
        pos = b + 2;
    }
    return r + texto.substr(pos);
}

// Expands one file into `saida` (lines with their indentation), collecting the slot values.
void Expande(Montagem& m, const std::string& arquivo, const std::string& recuo, std::string& saida) {
    // A file already on the include chain, or a chain already seventeen files deep, is refused
    // before anything is read.
    if (m.pilha.size() > 16 || std::find(m.pilha.begin(), m.pilha.end(), arquivo) != m.pilha.end())
        Falha(arquivo, "fragmento incluído em si mesmo");
    const char* texto = Procura(m, arquivo);
    // A missing fragment is reported against the file that includes it; the first file is reported
    // against itself.
    if (!texto) Falha(m.pilha.empty() ? arquivo : m.pilha.back(), "fragmento ausente: " + arquivo);
    m.pilha.push_back(arquivo);
    std::istringstream in(texto);
    std::string linha;
    std::string* bloco = nullptr;  // the slot a --@valor/--@padrao block is filling
    std::string descarte;          // a block whose slot is already set
    std::string nomeBloco;
    bool cabecalho = true;  // the comment lines that open a file say what it is, and stay out of the SQL
    while (std::getline(in, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        const std::string t = Apara(linha);
        // Only "--" lines before any other line are description: a blank line also ends the
        // header, so later comments go into the SQL.
        if (cabecalho && t.rfind("--", 0) == 0 && t.rfind("--@", 0) != 0) continue;
        cabecalho = false;
        if (t.rfind("--@", 0) == 0) {
            std::istringstream d(t.substr(3));
            std::string dir, nome, arg;
            // After the directive word and its name, each token must be NAME=value with a nonempty
            // NAME; the value may be empty.
            d >> dir >> nome;
            std::map<std::string, std::string> args;
            while (d >> arg) {
                const size_t eq = arg.find('=');
                if (eq == std::string::npos || eq == 0) Falha(arquivo, "argumento sem NOME=valor: " + arg);
                args[arg.substr(0, eq)] = arg.substr(eq + 1);
            }
            if (dir == "fim") {
                if (!bloco) Falha(arquivo, "--@fim sem bloco");
                // The block's last newline is dropped, so a one-line value placed inside a line
                // does not break it.
                if (!bloco->empty() && bloco->back() == '\n') bloco->pop_back();
                bloco = nullptr;
                continue;
            }
            if (bloco) Falha(arquivo, "bloco " + nomeBloco + " sem --@fim");
            if (nome.empty()) Falha(arquivo, "diretiva sem nome: " + t);
            if (dir == "fragmento") {
                m.argumentos.push_back(std::move(args));
                // The fragment is indented by the directive line's own leading blanks on top of
                // the current indentation; its arguments are seen only while it expands.
                Expande(m, nome + ".sql", recuo + linha.substr(0, linha.find_first_not_of(" \t")), saida);
                m.argumentos.pop_back();
            } else if (dir == "valor" || dir == "padrao") {
                auto& mapa = dir == "valor" ? m.valores : m.padroes;
                // The first definition of a slot holds: a text sets its values before it includes.
                nomeBloco = nome;
                descarte.clear();
                // A repeated definition still has its lines read up to its --@fim, into a scratch
                // buffer that is then ignored.
                bloco = mapa.count(nome) ? &descarte : &mapa[nome];
            } else {
                Falha(arquivo, "diretiva desconhecida: " + t);
            }
            continue;
        }
        if (bloco) {
            *bloco += linha + "\n";
            continue;
        }
        // Slots are resolved as each line is written out, so a value must be set before the first
        // line that uses it; an empty line gets no indentation.
        saida += (linha.empty() ? "" : recuo) + Substitui(m, arquivo, linha, 0) + "\n";
    }
    if (bloco) Falha(arquivo, "bloco " + nomeBloco + " sem --@fim");
    m.pilha.pop_back();
}

}  // namespace

std::string MontaSql(const std::string& arquivo, const std::vector<const Pacote*>& pacotes) {
    Montagem m{pacotes, {}, {}, {}, {}};
    std::string saida;
    Expande(m, arquivo, "", saida);
    return saida;
}

}  // namespace sales_common
