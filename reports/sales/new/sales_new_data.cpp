// Access to the embedded data files of the new sales-results form, and the assembly of its SQL
// texts from the shared fragments (item rows, measures, group level, header columns).
#include "reports/sales/new/sales_new_data.h"

#include <map>
#include <mutex>
#include <sstream>

#include "platform/report/report.h"
#include "platform/rtl/exception.h"
#include "reports/sales/new/sales_new_index.h"

extern const unsigned char sales_new_form[];
extern const unsigned char sales_new_pesquisas[];

namespace sales_new {

namespace {

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string LeArquivo(const std::string& nome) {
    for (const auto* a = kArquivos; a->nome; ++a)
        if (nome == a->nome) return reinterpret_cast<const char*>(a->dados);
    throw rtl::Exception("Arquivo de dados desconhecido: " + nome);
}

void LeMarca(const std::string& linha, std::map<std::string, std::string>& marcas) {
    size_t eq = linha.find('=');
    if (eq == std::string::npos) throw rtl::Exception("Marca sem valor: " + linha);
    marcas[Trim(linha.substr(0, eq))] = Trim(linha.substr(eq + 1));
}

}  // namespace

std::string Monta(const std::string& texto, std::string (*arquivo)(const std::string&)) {
    std::map<std::string, std::string> marcas;
    std::string corpo;
    std::istringstream in(texto);
    std::string linha;
    while (std::getline(in, linha)) {
        if (linha.rfind("--# @", 0) == 0) {
            std::istringstream conjunto(arquivo("_" + Trim(linha.substr(5)) + ".marcas"));
            std::string m;
            while (std::getline(conjunto, m))
                if (!Trim(m).empty() && m[0] != '#') LeMarca(m, marcas);
        } else if (linha.rfind("--# ", 0) == 0) {
            LeMarca(linha.substr(4), marcas);
        } else {
            corpo += linha + "\n";
        }
    }
    // Fragments may hold markers and other fragments; a bounded number of rounds fills them all.
    for (int volta = 0; volta < 20; ++volta) {
        std::string saida;
        size_t pos = 0;
        bool trocou = false;
        for (size_t a; (a = corpo.find("{{", pos)) != std::string::npos;) {
            size_t b = corpo.find("}}", a);
            if (b == std::string::npos) throw rtl::Exception("Marca sem fim no texto SQL");
            std::string nome = corpo.substr(a + 2, b - a - 2);
            std::string valor;
            if (!nome.empty() && nome[0] == '_') {
                valor = arquivo(nome + ".sql");
                while (!valor.empty() && valor.back() == '\n') valor.pop_back();
            } else {
                auto it = marcas.find(nome);
                if (it == marcas.end()) throw rtl::Exception("Marca desconhecida no texto SQL: " + nome);
                valor = it->second;
            }
            saida += corpo.substr(pos, a - pos) + valor;
            pos = b + 2;
            trocou = true;
        }
        saida += corpo.substr(pos);
        corpo = saida;
        if (!trocou) return corpo;
    }
    throw rtl::Exception("Fragmentos SQL encadeados demais");
}

const unsigned char* FormData() { return sales_new_form; }

std::vector<std::string> Consultas() {
    std::vector<std::string> v;
    for (const auto* a = kArquivos; a->nome; ++a) {
        std::string n = a->nome;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".sql") == 0 && n[0] != '_') v.push_back(n.substr(0, n.size() - 4));
    }
    return v;
}

const std::string& Sql(const std::string& name) {
    static std::mutex m;
    static std::map<std::string, std::string> textos;
    std::lock_guard<std::mutex> lock(m);
    auto it = textos.find(name);
    if (it != textos.end()) return it->second;
    std::string texto;
    try {
        texto = LeArquivo(name + ".sql");
    } catch (const rtl::Exception&) {
        throw rtl::Exception("Consulta desconhecida: " + name);
    }
    return textos.emplace(name, Monta(texto, &LeArquivo)).first->second;
}

const std::vector<PesquisaBotao>& Pesquisas() {
    static const std::vector<PesquisaBotao> lista = [] {
        std::vector<PesquisaBotao> v;
        std::istringstream in(reinterpret_cast<const char*>(sales_new_pesquisas));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            PesquisaBotao p;
            std::istringstream h(line);
            h >> p.button >> p.field >> p.result >> p.defaultField >> p.op;
            std::getline(in, p.sql);
            v.push_back(p);
        }
        return v;
    }();
    return lista;
}

const PesquisaBotao& Pesquisa(const std::string& button) {
    for (const auto& p : Pesquisas())
        if (p.button == button) return p;
    throw rtl::Exception("Pesquisa desconhecida: " + button);
}

void RegistraLayouts() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto* a = kArquivos; a->nome; ++a) {
            std::string n = a->nome;
            if (n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0)
                report::RegisterLayout("Novo_" + n.substr(0, n.size() - 5), reinterpret_cast<const char*>(a->dados));
        }
    });
}

}  // namespace sales_new
