// The SQL case files under tests/sqltexts: the texts each edition's form sends, as the engine
// test suite runs them. A form's text is pasted between a line "#@texto NAME" and a line "#@fim"
// (comments to the case runner), so a suite can check each paste and, with RELP_UPDATE_GOLDEN set
// (the switch of the picture goldens), write them again from the form.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

inline std::filesystem::path CaminhoCasosSql(const std::string& nome) {
    return std::filesystem::path(RELP_TEST_DATA) / ".." / "sqltexts" / nome;
}

inline bool LeArquivo(const std::filesystem::path& caminho, std::string& texto) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    texto = ss.str();
    return true;
}

// Reads tests/sqltexts/`nome` whole into `casos`; false when the file is missing.
inline bool LeCasosSql(const std::string& nome, std::string& casos) { return LeArquivo(CaminhoCasosSql(nome), casos); }

// One pasted text: its name and the bytes [inicio, fim) between its two marker lines.
struct Colagem {
    std::string nome;
    size_t inicio = 0, fim = 0;
};

// The pasted texts of a case file in file order; a marker left open or closed twice is an error.
inline std::vector<Colagem> Colagens(const std::string& casos) {
    static const std::string abre = "#@texto ", fecha = "#@fim";
    std::vector<Colagem> out;
    bool aberta = false;
    for (size_t pos = 0, linha = 1; pos < casos.size(); ++linha) {
        size_t fimLinha = casos.find('\n', pos);
        if (fimLinha == std::string::npos) fimLinha = casos.size();
        const std::string l = casos.substr(pos, fimLinha - pos);
        const size_t proxima = fimLinha + 1;
        if (l.rfind(abre, 0) == 0) {
            if (aberta) throw std::runtime_error("line " + std::to_string(linha) + ": #@texto inside " + out.back().nome);
            out.push_back({l.substr(abre.size()), std::min(proxima, casos.size()), 0});
            aberta = true;
        } else if (l == fecha) {
            if (!aberta) throw std::runtime_error("line " + std::to_string(linha) + ": #@fim without #@texto");
            out.back().fim = pos;
            aberta = false;
        }
        pos = proxima;
    }
    if (aberta) throw std::runtime_error("#@texto " + out.back().nome + " without #@fim");
    return out;
}

// What a case file holds against the form's texts (name → text as the form sends it).
struct ConferenciaColagens {
    std::vector<std::string> desatualizados;  // pasted, but not as the form sends them now
    std::vector<std::string> desconhecidos;   // pasted under a name the form has no text for
    std::vector<std::string> ausentes;        // a text of the form pasted nowhere
    std::string renovado;                     // the file with every known paste written from the form
};

inline ConferenciaColagens ConfereColagens(const std::string& casos, const std::map<std::string, std::string>& textos) {
    ConferenciaColagens r;
    std::set<std::string> vistos;
    size_t copiado = 0;
    for (const Colagem& c : Colagens(casos)) {
        r.renovado += casos.substr(copiado, c.inicio - copiado);
        copiado = c.fim;
        const std::string colado = casos.substr(c.inicio, c.fim - c.inicio);
        auto t = textos.find(c.nome);
        if (t == textos.end()) {
            r.desconhecidos.push_back(c.nome);
            r.renovado += colado;
            continue;
        }
        std::string atual = t->second;
        while (!atual.empty() && atual.back() == '\n') atual.pop_back();
        atual += "\n";
        vistos.insert(c.nome);
        if (colado != atual && std::find(r.desatualizados.begin(), r.desatualizados.end(), c.nome) == r.desatualizados.end())
            r.desatualizados.push_back(c.nome);
        r.renovado += atual;
    }
    r.renovado += casos.substr(copiado);
    for (const auto& [nome, texto] : textos)
        if (!vistos.count(nome)) r.ausentes.push_back(nome);
    return r;
}

// Checks the case file at `caminho`; with RELP_UPDATE_GOLDEN set, first writes its stale pastes
// again from the form (expected rows stay as they are: the case runner then says which moved).
inline ConferenciaColagens ConfereCasosSql(const std::filesystem::path& caminho, const std::map<std::string, std::string>& textos) {
    std::string casos;
    if (!LeArquivo(caminho, casos)) throw std::runtime_error("cannot read " + caminho.string());
    ConferenciaColagens r = ConfereColagens(casos, textos);
    if (std::getenv("RELP_UPDATE_GOLDEN") && r.renovado != casos) {
        std::ofstream(caminho, std::ios::binary | std::ios::trunc) << r.renovado;
        r = ConfereColagens(r.renovado, textos);
    }
    return r;
}

// "" when every text is pasted and current, else what is wrong, naming the texts.
inline std::string RelatoColagens(const ConferenciaColagens& r) {
    std::string out;
    auto lista = [&out](const char* titulo, const std::vector<std::string>& nomes) {
        if (nomes.empty()) return;
        out += out.empty() ? "" : "; ";
        out += titulo;
        for (const auto& n : nomes) out += " " + n;
    };
    lista("not as the form sends them (RELP_UPDATE_GOLDEN=1 pastes them again):", r.desatualizados);
    lista("pasted under no text of the form:", r.desconhecidos);
    lista("pasted in no case:", r.ausentes);
    return out;
}
