// Parsing of the host's command line, with the user's errors in Portuguese.
#include "host/host_options.h"

#include <algorithm>
#include <exception>

#include "platform/rtl/plugin_abi.h"
#include "platform/rtl/variant.h"

namespace host {

// Builds the host's usage line and help text, and turns the command-line arguments into
// HostOptions, throwing UsageError with a Portuguese message for anything the host cannot run.
// ParseHostOptions reads the arguments once, and every option that needs a value takes it through
// one shared lambda. Checks that depend on the whole command line run only after the loop.
// HostHelp appends the caller's already-written entry-point block to the usage and option lines.
const char* HostUsage() {
    return "uso: erphost [--db ARQUIVO] --lib BIBLIOTECA [--lib BIBLIOTECA] [--entry NOME [--modal|--modeless]]... "
           "[--lang 1|2|3] [--company N] [--user NOME] [--script ARQUIVO | --headless] [--out PASTA [--png N]] "
           "[--clock \"DD/MM/AAAA HH:MM:SS\"] | --help";
}

// The entry-point block is added only when it is non-empty, with its trailing newlines trimmed.
// find_last_not_of('\n') + 1 is the length to keep: "A\nB\n\n" keeps 3 characters, "A\nB". An
// all-newline block gives npos + 1 = 0, so only the separating "\n" remains.
std::string HostHelp(const std::string& entryPoints) {
    return std::string(HostUsage()) +
           "\n"
           "Numa tela (DISPLAY ou WAYLAND_DISPLAY), sem --script nem --headless, os formulários abrem em janelas;\n"
           "sem --entry, abre a janela do host com os relatórios das bibliotecas dadas.\n"
           "  --db ARQUIVO      banco de dados do ERP, que deve existir (sem ela, demo.db em --out ou na pasta atual,\n"
           "                    criado no primeiro uso)\n"
           "  --lib BIBLIOTECA  biblioteca de relatórios a carregar (librelvendas.so, librelcontabil.so); no máximo\n"
           "                    duas, carregadas lado a lado\n"
           "  --entry NOME      ponto de entrada a chamar, um dos que as bibliotecas exportam (Ex_...); pode\n"
           "                    repetir-se, chamados em ordem; sem ela, a janela do host lista os relatórios\n"
           "  --modal           o --entry anterior é modal (o padrão)\n"
           "  --modeless        o --entry anterior não é modal\n"
           "  --lang 1|2|3      idioma: 1 português, 2 espanhol, 3 inglês\n"
           "  --company N       empresa da sessão, uma que o usuário pode ver (DEFAULT COMPANY; sem a opção,\n"
           "                    1 e a empresa padrão do usuário)\n"
           "  --user NOME       usuário do banco (sem ela, ERPHOST_USER do ambiente)\n"
           "  --script ARQUIVO  roteiro de passos do usuário, sem janelas (a linguagem: host/SCRIPT.md); passos não\n"
           "                    executados fazem a execução falhar; passos: focus NOME, type TEXTO, key TECLA,\n"
           "                    click NOME [LINHA], dblclick, tick, choose NOME ITEM, title, mark, popup, close,\n"
           "                    snapshot ARQUIVO, answer BOTÃO, expect message|form|text|focus|clipboard; NOME é o\n"
           "                    componente do formulário ativo (ou FORM.NOME), o mesmo em todos os idiomas\n"
           "  --headless        sem janelas e sem usuário: um formulário modal fecha-se logo (execução de fumaça)\n"
           "  --out PASTA       pasta das páginas, PDFs e imagens gerados\n"
           "  --png N           com --out, as N primeiras páginas de cada demonstrativo de vendas visualizado em PNG\n"
           "  --clock DATA      o relógio da execução fica parado em DATA (\"DD/MM/AAAA HH:MM:SS\"): a data e a hora\n"
           "                    impressas nas páginas e o SYSDATE do banco; execuções com o mesmo relógio dão as\n"
           "                    mesmas páginas\n"
           "  --help            mostra esta ajuda\n"
           "Ambiente (nunca mostrados): ERPHOST_USER, ERPHOST_PASSWORD, ERPHOST_ROLE_PASSWORD (senha do papel\n"
           "DRAVO_USER que o banco confere); RELP_DB_SERVER, RELP_DB_USER, RELP_DB_PASSWORD, RELP_ROLE_PASSWORD\n"
           "(a conexão própria das bibliotecas)." +
           (entryPoints.empty() ? std::string() : "\n" + entryPoints.substr(0, entryPoints.find_last_not_of('\n') + 1));
}

// Repeating a single-valued option (--db, --user, --lang, --out) overwrites the earlier value,
// while --lib and --entry accumulate. --help does not stop the loop, so a bad option after it
// still throws.
HostOptions ParseHostOptions(const std::vector<std::string>& args) {
    HostOptions o;
    bool sawDb = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // value() advances i past the value it returns, so the loop never reads that value as an
        // option. A missing or empty next argument is refused, and so is one starting with "--":
        // "--user --x" fails even if --x was meant as a name.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
                throw UsageError("a opção " + a + " exige um valor");
            return args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--db") {
            o.db = value();
            sawDb = true;
        } else if (a == "--lib") {
            const std::string& path = value();
            // The duplicate check runs before the count check, so a repeated path reports the
            // duplicate even when the limit is also reached.
            if (std::find(o.libs.begin(), o.libs.end(), path) != o.libs.end())
                throw UsageError("a biblioteca " + path + " já foi dada; cada --lib carrega uma biblioteca diferente");
            if (o.libs.size() >= kMaxLibraries)
                throw UsageError("bibliotecas demais: --lib aceita no máximo " + std::to_string(kMaxLibraries) +
                                 " bibliotecas, carregadas lado a lado");
            o.libs.push_back(path);
        } else if (a == "--entry") {
            const std::string& name = value();
            if (name == rtl::kDBSyncExport || name == rtl::kLibExitExport)
                throw UsageError(name + " é uma exportação da própria biblioteca, não um ponto de entrada");
            // Every --entry starts modal. A later --modal or --modeless changes only the most
            // recent one.
            o.entries.push_back({name, true});
        } else if (a == "--modal" || a == "--modeless") {
            if (o.entries.empty()) throw UsageError("a opção " + a + " deve vir depois de --entry");
            // In "--entry A --entry B --modeless", A stays modal and B becomes modeless. With
            // several flags after one entry, the last one wins.
            o.entries.back().modal = a == "--modal";
        } else if (a == "--lang") {
            const std::string& v = value();
            if (v != "1" && v != "2" && v != "3")
                throw UsageError("idioma inválido: " + v + " (1 português, 2 espanhol, 3 inglês)");
            // v is exactly "1", "2" or "3" here, so v[0] - '0' gives 1 to 3.
            o.language = v[0] - '0';
        } else if (a == "--company") {
            const std::string& v = value();
            // Only digits, at most 9 of them, are accepted. The value is kept as text, so "007"
            // stays "007".
            if (v.find_first_not_of("0123456789") != std::string::npos || v.size() > 9)
                throw UsageError("empresa inválida: " + v + " (um código numérico de até 9 dígitos)");
            o.company = v;
            o.companyGiven = true;
        } else if (a == "--user") {
            o.user = value();
        } else if (a == "--script") {
            o.script = value();
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--out") {
            o.out = value();
        } else if (a == "--clock") {
            const std::string& v = value();
            // TryStrToDateTime writes straight into o.clock. A value at or below zero is refused,
            // because 0 means the system clock.
            if (!rtl::TryStrToDateTime(v, o.clock) || o.clock <= 0)
                throw UsageError("relógio inválido: " + v + " (uma data e hora como \"31/12/2025 18:00:00\")");
        } else if (a == "--png") {
            const std::string& v = value();
            size_t used = 0;
            int n = -1;
            // stoi throws when there are no digits or the number is out of range. n then stays -1
            // and used stays 0, and the check below refuses both.
            try {
                n = std::stoi(v, &used);
            } catch (const std::exception&) {
            }
            // used != v.size() catches trailing text: for "12a", used is 2. stoi accepts a leading
            // sign, so "+5" passes as 5, and "-5" is refused by n < 0.
            if (used != v.size() || n < 0 || n > 9999)
                throw UsageError("número de páginas PNG inválido: " + v + " (de 0 a 9999)");
            o.pngPages = n;
        } else {
            throw UsageError("opção desconhecida: " + a + " (erphost --help lista as opções)");
        }
    }
    // --help returns before the completeness checks, so "--help" alone needs no --lib.
    if (o.help) return o;
    if (o.libs.empty()) throw UsageError("falta a biblioteca (--lib)");
    // Only a positive page count needs --out, so "--png 0" without --out is accepted.
    if (o.pngPages > 0 && o.out.empty()) throw UsageError("a opção --png exige a pasta de saída (--out)");
    if (sawDb && o.db.empty()) throw UsageError("a opção --db exige um valor");
    return o;
}

}  // namespace host
