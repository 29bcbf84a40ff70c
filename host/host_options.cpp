// Parsing of the host's command line, with the user's errors in Portuguese.
#include "host/host_options.h"

#include <exception>

namespace host {

const char* HostUsage() {
    return "uso: erphost [--db ARQUIVO] --lib BIBLIOTECA [--entry NOME [--modal|--modeless]]... "
           "[--lang 1|2|3] [--user NOME] [--script ARQUIVO] [--out PASTA [--png N]]";
}

HostOptions ParseHostOptions(const std::vector<std::string>& args) {
    HostOptions o;
    bool sawDb = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
                throw UsageError("a opção " + a + " exige um valor");
            return args[++i];
        };
        if (a == "--db") {
            o.db = value();
            sawDb = true;
        } else if (a == "--lib") {
            o.lib = value();
        } else if (a == "--entry") {
            o.entries.push_back({value(), true});
        } else if (a == "--modal" || a == "--modeless") {
            if (o.entries.empty()) throw UsageError("a opção " + a + " deve vir depois de --entry");
            o.entries.back().modal = a == "--modal";
        } else if (a == "--lang") {
            const std::string& v = value();
            if (v != "1" && v != "2" && v != "3")
                throw UsageError("idioma inválido: " + v + " (1 português, 2 espanhol, 3 inglês)");
            o.language = v[0] - '0';
        } else if (a == "--user") {
            o.user = value();
        } else if (a == "--script") {
            o.script = value();
        } else if (a == "--out") {
            o.out = value();
        } else if (a == "--png") {
            const std::string& v = value();
            size_t used = 0;
            int n = -1;
            try {
                n = std::stoi(v, &used);
            } catch (const std::exception&) {
            }
            if (used != v.size() || n < 0 || n > 9999) throw UsageError("número de páginas PNG inválido: " + v);
            o.pngPages = n;
        } else {
            throw UsageError("opção desconhecida: " + a);
        }
    }
    if (o.lib.empty()) throw UsageError("falta a biblioteca (--lib)");
    if (o.pngPages > 0 && o.out.empty()) throw UsageError("a opção --png exige a pasta de saída (--out)");
    if (sawDb && o.db.empty()) throw UsageError("a opção --db exige um valor");
    return o;
}

}  // namespace host
