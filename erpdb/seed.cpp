// The demo-data generator. A day-by-day simulation: each day's purchases (triggered when stock
// would run short), outbound invoices with their orders, loads, fiscal records, stock movements and
// receivables, the returns that fall due that day, and the month's expenses, payments and bank
// movements. Everything comes from one seeded generator, so the output is a function of the options.
#include "erpdb/seed.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "erpdb/install.h"
#include "erpdb/schema.h"
#include "erpdb/seed_rows.h"
#include "erpdb/engine_objects.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/temp_file.h"

namespace erpdb {
namespace {

// splitmix64: portable and fast; std distributions differ between library versions.
class Rng {
public:
    // The seed goes through one multiply-add before the first step. After that, each Next adds a
    // fixed odd constant to the state and mixes it. The stream therefore depends only on the seed
    // and is the same on every platform.
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t Next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Inclusive on both ends, with one draw per call: Int(2, 6) is 2 + Next() % 5, which gives
    // 2..6. hi must not be below lo.
    int Int(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }
    // The shift keeps 53 bits, and dividing by 2^53 puts them in [0, 1). The result therefore lies
    // in [lo, hi) and never reaches hi.
    double Real(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(Next() >> 11) / 9007199254740992.0); }
    // Because Real(0, 1) is below 1, Chance(1) is always true and Chance(0) never is. Each call
    // consumes one draw, whatever p is.
    bool Chance(double p) { return Real(0, 1) < p; }
    // One draw per call, uniform over the N entries. An entry listed twice comes up twice as
    // often.
    template <class T, size_t N>
    const T& Pick(const std::array<T, N>& a) { return a[Next() % N]; }

private:
    uint64_t s_;
};

// Half-way cases round away from zero, as std::round does: R4(5.123456) is 5.1235. Amounts are
// rounded before they are written and before they are summed into totals.
double R2(double v) { return std::round(v * 100.0) / 100.0; }
double R4(double v) { return std::round(v * 10000.0) / 10000.0; }

// Tag types for Insert's Put overloads: Null writes SQL NULL, and Blob writes its bytes as a
// binary value rather than text.
struct Null {};
struct Blob {
    std::string bytes;
};

// A nullable column value (std::optional trips false maybe-uninitialized warnings when inlined).
template <class T>
struct Opt {
    // A default Opt is empty and writes NULL. The implicit constructor from T turns a plain value
    // passed where an Opt is expected into a non-null one. So OptD(0.0) writes 0, while OptD()
    // writes NULL.
    bool has = false;
    T v{};
    Opt() = default;
    Opt(T x) : has(true), v(x) {}
    explicit operator bool() const { return has; }
    const T& operator*() const { return v; }
};
using OptD = Opt<double>;
using OptI = Opt<int64_t>;

// The rows of one table, handed to the engine's bulk load value by value.
class Insert {
public:
    // Opens one bulk sink per table. The two counters alias the stats' entry for this table and
    // its row total, so each row written is counted at once. The stats object must outlive this
    // Insert.
    Insert(db::Engine& db, const std::string& table, const std::string& columns, DemoStats& stats)
        : table_(table), count_(stats.tables[table]), total_(stats.rows) {
        std::vector<std::string> names;
        // Splits the column list on commas with no trimming: "A,B" gives {"A","B"}, and a space
        // after a comma would become part of the next name.
        for (size_t from = 0;;) {
            const size_t comma = columns.find(',', from);
            names.push_back(columns.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        try {
            // Failures here name the table, so a missing table or column shows which load failed.
            sink_ = db.BulkLoad(table, names);
        } catch (const std::exception& e) {
            throw rtl::Exception("Erro ao preparar a carga de " + table + ": " + e.what());
        }
    }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // Values must come in the order of the constructor's column list, and the comma fold calls Put
    // strictly left to right. The counters rise only after EndRow returns, so a row that throws is
    // not counted.
    template <class... A>
    void operator()(const A&... values) {
        try {
            (Put(values), ...);
            sink_->EndRow();
        } catch (const std::exception& e) {
            throw rtl::Exception("Erro ao gravar em " + table_ + ": " + e.what());
        }
        ++count_;
        ++total_;
    }
    // The rows the engine still keeps are written.
    void Finish() {
        // Called once per table by Generator::Run after every row has been given. Its errors carry
        // the table name, like row errors.
        try {
            sink_->Finish();
        } catch (const std::exception& e) {
            throw rtl::Exception("Erro ao gravar em " + table_ + ": " + e.what());
        }
    }

private:
    // The overload follows the argument's static type. int and int64_t both write integers; const
    // char* and std::string write text. Opt<T> writes NULL or forwards its value to the matching
    // overload.
    void Put(int v) { sink_->Int(v); }
    void Put(int64_t v) { sink_->Int(v); }
    void Put(double v) { sink_->Float(v); }
    void Put(const char* v) { sink_->Text(v); }
    void Put(const std::string& v) { sink_->Text(v); }
    void Put(Null) { sink_->Null(); }
    void Put(const Blob& b) { sink_->Blob(b.bytes); }
    template <class T>
    void Put(const Opt<T>& v) {
        if (v.has) Put(v.v); else sink_->Null();
    }

    // The sink returned by BulkLoad, owned here. Every Put, EndRow and Finish goes through it.
    std::unique_ptr<db::BulkSink> sink_;
    std::string table_;
    // References into the caller's stats, not copies.
    int64_t& count_;
    int64_t& total_;
};

// A small 24-bit Windows bitmap (the logo format the frame reads).
Blob BitmapLogo(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // Each pixel row takes 3 bytes per pixel, padded up to a multiple of 4. Width 5 gives 15
    // bytes, rounded up to 16; width 96 gives 288, already aligned. The file is the 54-byte header
    // plus row × height bytes, so 96 × 48 makes 13,878 bytes.
    int row = (w * 3 + 3) & ~3;
    uint32_t data = static_cast<uint32_t>(row * h), file = 54 + data;
    std::string s(file, '\0');
    auto put32 = [&](size_t at, uint32_t v) { for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>(v >> (8 * k)); };
    auto put16 = [&](size_t at, uint16_t v) { s[at] = static_cast<char>(v); s[at + 1] = static_cast<char>(v >> 8); };
    s[0] = 'B'; s[1] = 'M';
    // Little-endian header fields at their fixed offsets: the file size, the pixel data offset 54,
    // the info header size 40, the width, and a positive height. A positive height means the rows
    // are stored bottom-up.
    put32(2, file); put32(10, 54); put32(14, 40); put32(18, static_cast<uint32_t>(w)); put32(22, static_cast<uint32_t>(h));
    // Then one plane, 24 bits per pixel, the pixel data size and the two resolution fields. The
    // compression field at offset 30 stays zero from the string's initial fill.
    put16(26, 1); put16(28, 24); put32(34, data); put32(38, 2835); put32(42, 2835);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels are written blue, green, red. The outer two pixels on every side are black
            // and the rest take the given colour. Row padding bytes stay zero.
            size_t p = 54 + static_cast<size_t>(y * row + x * 3);
            bool border = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            s[p] = static_cast<char>(border ? 0 : b); s[p + 1] = static_cast<char>(border ? 0 : g); s[p + 2] = static_cast<char>(border ? 0 : r);
        }
    return {s};
}

// Check digits of a CNPJ (12 digits in) or a CPF (9 digits in), modulus 11.
std::string WithCheckDigits(std::string digits, bool cnpj) {
    // Two rounds are run, the second over the digits plus the first check digit. CNPJ weights run
    // 2..9 from the right and wrap, so 12 digits weigh 5,4,3,2,9,8,7,6,5,4,3,2. CPF weights run
    // from n + 1 down to 2, so 9 digits weigh 10..2. A remainder below 2 gives 0; otherwise the
    // digit is 11 minus the remainder, so remainder 3 gives 8.
    for (int round = 0; round < 2; ++round) {
        int sum = 0, n = static_cast<int>(digits.size());
        for (int i = 0; i < n; ++i) {
            int w = cnpj ? 2 + (n - 1 - i) % 8 : n + 1 - i;
            sum += (digits[i] - '0') * w;
        }
        int d = sum % 11 < 2 ? 0 : 11 - sum % 11;
        digits += static_cast<char>('0' + d);
    }
    return digits;
}
// Expects the 14 digits that WithCheckDigits gives for a CNPJ. It groups them as
// NN.NNN.NNN/NNNN-NN.
std::string FormatCnpj(const std::string& d) {
    return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) + "-" + d.substr(12, 2);
}
// Expects the 11 digits of a CPF and groups them as NNN.NNN.NNN-NN.
std::string FormatCpf(const std::string& d) {
    return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}
// One draw per digit, so the number of digits asked for shifts every later value.
std::string Digits(Rng& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng.Int(0, 9));
    return s;
}

const std::array<const char*, 10> kPrefixos = {"Supermercado", "Mercearia", "Atacadão", "Distribuidora", "Padaria",
                                               "Restaurante", "Comercial", "Empório", "Armazém", "Panificadora"};
const std::array<const char*, 16> kSobrenomes = {"Silva", "Oliveira", "Santos", "Souza", "Pereira", "Costa",
                                                 "Ferreira", "Almeida", "Ribeiro", "Carvalho", "Gomes", "Martins",
                                                 "Araújo", "Barbosa", "Rocha", "Lima"};
const std::array<const char*, 10> kNomes = {"João", "Maria", "José", "Ana", "Carlos", "Francisca", "Paulo",
                                            "Antônia", "Pedro", "Luíza"};
// PR and SP appear twice, so each is drawn with probability 2/10 and every other state with 1/10.
const std::array<const char*, 10> kUfs = {"PR", "PR", "SP", "SP", "MS", "SC", "RS", "MG", "GO", "MT"};
const std::array<const char*, 12> kProdutos = {"Arroz Tipo 1", "Feijão Carioca", "Farinha de Trigo", "Fubá Mimoso",
                                               "Milho Verde em Conserva", "Ervilha em Conserva", "Goiabada Cascão",
                                               "Doce de Leite", "Suco de Uva Integral", "Refrigerante Guaraná",
                                               "Água Mineral", "Açúcar Cristal"};

// Groups states into sales regions 1-3, plus region 6 for exports. Any other code, such as the
// "RR" customer made in Customers, falls to region 5.
int RegiaoDaUf(const std::string& uf) {
    if (uf == "PR" || uf == "SC" || uf == "RS") return 1;
    if (uf == "SP" || uf == "MG" || uf == "RJ" || uf == "ES") return 2;
    if (uf == "MS" || uf == "MT" || uf == "GO" || uf == "DF") return 3;
    if (uf == "EX") return 6;
    return 5;
}

// One entry per CLIENTE row, in code order, so customers_[code - 1] is the customer with that
// code.
struct Customer {
    int code;
    std::string uf;
    int agent;
    int regiao;
    // True only for the state "EX".
    bool exporta;
};
struct Product {
    // The 1-based position in products_. It is 0 for packaging materials, which are never sold.
    int seq;
    int material;
    std::string unit;
    double pesoUnit;  // kg per unit
    double cost0;     // purchase price per cost unit (kg for 'KG', else the unit)
    double price;     // list price per cost unit
};
struct PendingReturn {
    int64_t item;
    int company;
    int customer;
    int product;  // index
    // qty is 0 for a weight-only return (motivo 3). weight is always set.
    double qty, weight;
    int motivo;
    int categoria;
};

// Carries the whole state of one load: the per-table sinks, running stock positions, pending
// returns, open loads and one counter per numbered table. Every method draws from the single rng_,
// so any change in the order or number of draws changes every row written after it.
class Generator {
public:
    // Holds references to the engine, the options and the stats, which must outlive the generator.
    // lastDay_ is inclusive: first day 45000 with 30 days gives 45000..45029.
    Generator(db::Engine& db, const DemoOptions& o, DemoStats& st)
        : db_(db), o_(o), st_(st), objects_(ObjectsOn(db)), rng_(o.seed),
          firstDay_(static_cast<int>(o.firstDay)), lastDay_(static_cast<int>(o.firstDay) + o.days - 1) {}

    // The order of steps matters. Row counts are taken before the reference script, so only its
    // rows are counted. Indices fills the quotes that Dollar reads, and agents, customers and
    // products must exist before Simulate draws from them. The sinks are finished last. An
    // exception stops the run before any Finish.
    void Run() {
        const std::map<std::string, int64_t> before = RowCounts();
        ExecScript(db_, objects_.script(DemoMastersSql()));
        CountFixedRows(before);
        Logos();
        Indices();
        Agents();
        Customers();
        Products();
        Capote();
        Suppliers();
        Simulate();
        PurchaseApportionment();
        Stock();
        if (o_.progress && objects_.holdsRowsUntilFinish) o_.progress("enviando as últimas linhas");
        // ins_ is a std::map, so the sinks are finished in table-name order.
        for (auto& [table, ins] : ins_) ins->Finish();
    }

private:
    // A table's name in the engine's own text, and a bind's mark, for the few statements run past
    // the bulk load.
    std::string Relation(const std::string& name) const { return db_.TableName(name); }
    // Mark(pos) yields the engine's placeholder text for bind position pos. It is used only by the
    // UPDATE in Logos.
    std::string Mark(int pos) const { return db_.BindMark(pos); }

    // Every table's rows in one statement (a server answers each statement over the network).
    std::map<std::string, int64_t> RowCounts() {
        std::map<std::string, int64_t> counts;
        const auto names = db_.RelationNames(db::Engine::Relations::Tables);
        std::string sql;
        // Builds "SELECT 0, COUNT(*) FROM a UNION ALL SELECT 1, COUNT(*) FROM b …". The first
        // column is the table's position in names, so rows may come back in any order and still
        // map to the right name.
        for (size_t i = 0; i < names.size(); ++i)
            sql += (i ? " UNION ALL " : "") + std::string("SELECT ") + std::to_string(i) + ", COUNT(*) FROM " + Relation(names[i]);
        // With no tables, no statement is run and the map is empty.
        if (sql.empty()) return counts;
        auto st = db_.Prepare(sql);
        while (st->Step()) counts[names.at(static_cast<size_t>(st->ColumnInt(0)))] = st->ColumnInt(1);
        return counts;
    }
    // The reference rows come from a script: counted as the rows it added (a server's install has
    // rows of its own in tables the demo does not fill).
    void CountFixedRows(const std::map<std::string, int64_t>& before) {
        // A table missing from before counts from zero. Tables whose count fell or stayed the same
        // are left out, so only rows the script added reach the stats.
        for (const auto& [n, count] : RowCounts()) {
            auto it = before.find(n);
            const int64_t added = count - (it == before.end() ? 0 : it->second);
            if (added > 0) {
                st_.tables[n] += added;
                st_.rows += added;
            }
        }
    }

    // One Insert per table, made on first use. Later calls return it and ignore cols, so every
    // caller of a table must pass the same column list. NOTA_ENTRADA, TITULO_RECEBER,
    // MOVIMENTO_BANCARIO and RATEIO_TITULO_PAGAR are each opened from two places.
    Insert& Ins(const std::string& table, const std::string& cols) {
        auto it = ins_.find(table);
        if (it == ins_.end()) it = ins_.emplace(table, std::make_unique<Insert>(db_, table, cols, st_)).first;
        return *it->second;
    }

    void Logos() {
        // One prepared UPDATE is reused for all four companies: bind, step, reset. A company with
        // no EMPRESA row matches nothing and is left unchanged.
        auto st = db_.Prepare("UPDATE " + Relation("DRAVO_FIS.EMPRESA") + " SET LOGOTIPO = " + Mark(1) +
                              " WHERE CODIGO_EMPRESA = " + Mark(2));
        // Company 1 gets a blue-ish bitmap and company 4 a smaller red one. Company 2 gets NULL,
        // and company 3 the PNG bytes below.
        auto set = [&](int company, const std::optional<Blob>& b) {
            if (b) st->BindBlob(1, b->bytes);
            else st->BindNull(1);
            st->BindInt(2, company);
            st->Step();
            st->Reset();
        };
        set(1, BitmapLogo(96, 48, 0, 90, 160));
        set(2, std::nullopt);
        // A PNG signature and header: a logo that is not a bitmap.
        static const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0";
        set(3, Blob{std::string(png, sizeof png - 1)});
        set(4, BitmapLogo(64, 32, 160, 30, 30));
    }

    // Daily dollar quotes on business days only, so weekends and holidays have no index.
    void Indices() {
        auto& ins = Ins("DRAVO_FIN.COTACAO_INDICE", "CODIGO_INDICE,DATA,VALOR");
        double v = 5.10;
        // Starts 30 days early, so the first simulated days already have a quote behind them.
        for (int d = firstDay_ - 30; d <= lastDay_; ++d) {
            // The + 7 keeps the value non-negative for days below 0, where C++'s % is negative.
            // Day 0 gives 6 and day 1 gives 0.
            int dow = ((d % 7) + 7 + 6) % 7;  // 0 = Sunday for day numbers from 1899-12-30 (a Saturday)
            // The walk steps every day, weekends included, before the skip, so the number of draws
            // does not depend on the weekday. It is clamped to [4.2, 6.4].
            v = std::max(4.2, std::min(6.4, v + rng_.Real(-0.04, 0.042)));
            if (dow == 0 || dow == 6) continue;
            // Index code 2 is the one Invoice uses for exports.
            ins(2, static_cast<double>(d), R4(v));
            dollar_[d] = R4(v);
        }
    }
    // Returns the latest quote on or before day. upper_bound finds the first quote after it, and
    // the one before that is the answer. A Saturday gets Friday's rate, and a day before every
    // quote gets 5.0.
    double Dollar(int day) {
        auto it = dollar_.upper_bound(day);
        return it == dollar_.begin() ? 5.0 : std::prev(it)->second;
    }

    void Agents() {
        auto& ins = Ins("DRAVO_FIN.REPRESENTANTE", "CODIGO_REPRESENTANTE,RAZAO_SOCIAL,UF,PERCENTUAL_COMISSAO");
        auto& rh = Ins("DRAVO_RH.FUNCIONARIO", "CODIGO_FUNCIONARIO,NOME,CODIGO_EMPRESA,CODIGO_REPRESENTANTE");
        for (int a = 1; a <= kAgents; ++a) {
            // The draws are named one per statement: in one expression their order would be the
            // compiler's choice, and the same seed would give other data under another compiler.
            std::string sobrenome = rng_.Pick(kSobrenomes);
            std::string nome = std::string(rng_.Pick(kNomes)) + " " + sobrenome + " Representações Ltda";
            // Int(2, 6) × 0.5 gives a commission of 1.0% to 3.0% in half steps. It is kept per
            // agent for Invoice.
            double pct = rng_.Int(2, 6) * 0.5;
            ins(a, nome, rng_.Pick(kUfs), pct);
            agentPct_[a] = pct;
            std::string sobrenomeRh = rng_.Pick(kSobrenomes);
            // The employee's company cycles 2, 3, 1 as a goes 1, 2, 3, and employee a is tied to
            // agent a.
            rh(a, std::string(rng_.Pick(kNomes)) + " " + sobrenomeRh, 1 + a % 3, a);
        }
    }

    void Customers() {
        auto& ent = Ins("DRAVO_VEN.ENTIDADE", "ID_ENTIDADE,NOME,CGC");
        auto& cli = Ins("DRAVO_FIN.CLIENTE",
                        "CODIGO_CLIENTE,RAZAO_SOCIAL,NOME_FANTAZIA,CGC,CGC_MATRIZ,TIPO_PESSOA,ID_ENTIDADE,UF,CIDADE,"
                        "SEQUENCIAL_TIPO_CLIENTE,SEQUENCIAL_REGIAO_VENDA,CODIGO_REPRESENTANTE,ATIVO");
        // At least 60 customers, otherwise one per 100 items: 1,000,000 items give 10,000. The
        // three group companies count toward n, and the four customers added after the loop come
        // on top.
        int n = static_cast<int>(std::max<int64_t>(60, o_.items / 100));
        int code = 0;
        // Each call takes the next code, draws the agent, derives the region from the state and
        // records the customer in customers_. Every 97th code is written inactive.
        auto add = [&](const std::string& razao, const std::string& fantasia, Opt<std::string> cgc,
                       Opt<std::string> matriz, const char* pessoa, int entidade, const std::string& uf) {
            ++code;
            int agent = rng_.Int(1, kAgents);
            int regiao = RegiaoDaUf(uf);
            cli(code, razao, fantasia, cgc, matriz, pessoa, entidade, uf, "Cidade " + uf, rng_.Int(1, 4), regiao, agent,
                code % 97 == 0 ? 0 : 1);
            customers_.push_back({code, uf, agent, regiao, uf == "EX"});
            return code;
        };
        // The group's own companies, as customers of the transfers between them.
        const std::array<std::pair<const char*, const char*>, 3> casa = {{{"Dravo Alimentos Ltda", "11.222.333/0001-81"},
                                                                          {"Dravo Alimentos Ltda - Filial MS", "11.222.333/0002-62"},
                                                                          {"Dravo Distribuidora Ltda", "44.555.666/0001-06"}}};
        // Codes 1..3. The first two entries name the first company's CNPJ as matrix and entity 1;
        // the third uses its own CNPJ and entity 3. transferCustomer_ maps companies 1..3 to these
        // codes for Invoice's transfers.
        for (size_t i = 0; i < casa.size(); ++i) {
            int id = static_cast<int>(i) + 1;
            ent(id, casa[i].first, casa[i].second);
            std::string m = i < 2 ? "11.222.333/0001-81" : casa[i].second;
            transferCustomer_[id] = add(casa[i].first, casa[i].first, std::string(casa[i].second), m, "J", i < 2 ? 1 : id,
                                        i == 1 ? "MS" : (i == 0 ? "PR" : "SP"));
        }
        // Entities 1..3 are taken above, so later ones count up from 4.
        int entidade = 3;
        while (code < n) {
            std::string uf = rng_.Pick(kUfs);
            std::string sob = rng_.Pick(kSobrenomes);
            if (rng_.Chance(0.25)) {  // a person, with a CPF and no matrix
                std::string sob2 = rng_.Pick(kSobrenomes);
                std::string nome = std::string(rng_.Pick(kNomes)) + " " + sob + " " + sob2;
                std::string cpf = FormatCpf(WithCheckDigits(Digits(rng_, 9), false));
                ent(++entidade, nome, cpf);
                add(nome, nome, cpf, Opt<std::string>(), "F", entidade, uf);
                continue;
            }
            // Eight random digits plus 0001 make the head office's CNPJ. Its branches reuse the
            // same eight digits with 0002..0004.
            std::string base = Digits(rng_, 8);
            std::string fantasia = std::string(rng_.Pick(kPrefixos)) + " " + sob;
            std::string razao = fantasia + (rng_.Chance(0.5) ? " Ltda" : " ME");
            std::string matriz = FormatCnpj(WithCheckDigits(base + "0001", true));
            ent(++entidade, razao, matriz);
            add(razao, fantasia, matriz, matriz, "J", entidade, uf);
            // 20% of companies get 1-3 branches, cut short once n is reached. A branch keeps the
            // matrix's state 70% of the time.
            int branches = rng_.Chance(0.2) ? rng_.Int(1, 3) : 0;
            for (int b = 0; b < branches && code < n; ++b) {
                std::string suf = "000" + std::to_string(b + 2);  // branch number 0002..0004
                std::string cnpj = FormatCnpj(WithCheckDigits(base + suf, true));
                add(razao + " - Filial " + std::to_string(b + 1), fantasia + " " + std::to_string(b + 2), cnpj, matriz, "J",
                    entidade, rng_.Chance(0.7) ? uf : std::string(rng_.Pick(kUfs)));
            }
        }
        // Export customers (state 'EX', no tax id) and one whose state is missing from the state list.
        for (int e = 0; e < 3; ++e) {
            // These get an empty CGC in ENTIDADE and NULL in CLIENTE, state EX and person type E.
            std::string nome = std::string("Importadora ") + rng_.Pick(kSobrenomes) + " S.R.L.";
            ent(++entidade, nome, "");
            add(nome, nome, Opt<std::string>(), Opt<std::string>(), "E", entidade, "EX");
        }
        ent(++entidade, "Mercado Boa Vista Ltda", "");
        std::string cnpj = FormatCnpj(WithCheckDigits(Digits(rng_, 8) + "0001", true));
        // RR is not in kUfs, so this is the only customer with that state; RegiaoDaUf puts it in
        // region 5. Its code can exceed n.
        semEstado_ = add("Mercado Boa Vista Ltda", "Mercado Boa Vista", cnpj, cnpj, "J", entidade, "RR");
    }

    void Products() {
        auto& mat = Ins("DRAVO_MAT.MATERIAL",
                        "CODIGO_MATERIAL,DESCRICAO,TIPO_MATERIAL,CODIGO_GRUPO,CODIGO_FAMILIA,CODIGO_UNIDADE_MEDIDA,"
                        "PESO_UNITARIO,APLICACAO_DIRETA,ATIVO");
        auto& prod = Ins("DRAVO_VEN.PRODUTO",
                         "SEQUENCIAL_PRODUTO,CODIGO_PRODUTO,DESCRICAO,SEQUENCIAL_LINHA,CODIGO_MATERIAL,CODIGO_UNIDADE_MEDIDA,"
                         "PESO_LIQUIDO,ATIVO");
        auto& conv = Ins("DRAVO_MAT.CONVERSAO_UNIDADE", "CODIGO_MATERIAL,CODIGO_UNIDADE_MEDIDA,FATOR_PESO");
        auto& preco = Ins("DRAVO_VEN.ITEM_TABELA_PRECO", "SEQUENCIAL_TABELA_PRECO,SEQUENCIAL_PRODUTO,PRECO");
        auto& comp = Ins("DRAVO_MAT.COMPOSICAO_PRODUTO", "SEQUENCIAL_PRODUTO,CODIGO_MATERIAL_COMPONENTE,QUANTIDADE");
        const std::array<int, 6> groupOfLine = {101, 102, 103, 104, 201, 202};
        // items / 2500, clamped to 40..400: 250,000 items give 100 products.
        int n = static_cast<int>(std::max<int64_t>(40, std::min<int64_t>(400, o_.items / 2500)));
        const std::array<const char*, 4> units = {"UN", "CX", "SC", "FD"};
        for (int i = 0; i < n; ++i) {
            Product p;
            p.seq = i + 1;
            p.material = 1001 + i;
            int line = i % 6;
            int grupo = groupOfLine[line] + (line == 5 ? (i / 6) % 2 : 0);
            int familia = grupo / 100;
            // Every third product (i = 0, 3, 6, …) is sold by weight. The others cycle by i / 3: i
            // = 1, 2 are UN; 4, 5 are CX; 7, 8 are SC; 10, 11 are FD; then the cycle repeats.
            p.unit = i % 3 == 0 ? "KG" : units[static_cast<size_t>(i / 3) % units.size()];
            // KG packs cycle 1, 5, 25 kg for i = 0, 3, 6. UN, CX and FD draw their weight; SC is
            // 25 or 50 by parity and draws nothing. The number of draws therefore depends on the
            // unit.
            if (p.unit == "KG") p.pesoUnit = std::array<double, 3>{1, 5, 25}[static_cast<size_t>(i / 3) % 3];
            else if (p.unit == "UN") p.pesoUnit = R2(rng_.Real(0.4, 2.0));
            else if (p.unit == "CX") p.pesoUnit = R2(rng_.Real(6, 12));
            else if (p.unit == "SC") p.pesoUnit = (i % 2) ? 25 : 50;
            else p.pesoUnit = R2(rng_.Real(10, 30));
            // Cost is per kg for KG items and per unit otherwise. The list price is 30-80% above
            // cost.
            p.cost0 = R2(p.unit == "KG" ? rng_.Real(1.5, 9) : rng_.Real(3, 60));
            p.price = R2(p.cost0 * rng_.Real(1.3, 1.8));
            std::string desc = std::string(kProdutos[static_cast<size_t>(i) % kProdutos.size()]) + " " +
                               (p.unit == "KG" ? std::to_string(static_cast<int>(p.pesoUnit)) + " kg" : p.unit) + " " +
                               std::to_string(i + 1);
            mat(p.material, desc, "P", grupo, familia, p.unit, p.pesoUnit, 0, 1);
            prod(p.seq, std::to_string(p.material), desc, line + 1, p.material, p.unit, p.pesoUnit, 1);
            // Only units other than KG get a conversion: the unit's weight, plus, for UN, a box of
            // 12 at twelve times that weight.
            if (p.unit != "KG") conv(p.material, p.unit, p.pesoUnit);
            // rounded to the column's scale, as the database would keep it: no binary residue
            if (p.unit == "UN") conv(p.material, "CX", R4(p.pesoUnit * 12));
            // Table 1 holds the list price and table 2 is 7% off. Table 3 is the list price
            // divided by 5.2, to four places, and Invoice uses it for exports.
            preco(1, p.seq, p.price);
            preco(2, p.seq, R2(p.price * 0.93));
            preco(3, p.seq, R4(p.price / 5.2));
            // i = 5, 22, 39, …: the kit holds its own material and two units of one of packaging
            // materials 5001..5004, which are created below.
            if (i % 17 == 5) {  // a kit costed from its packaging components as well
                comp(p.seq, p.material, 1.0);
                comp(p.seq, 5001 + i % 4, 2.0);
            }
            products_.push_back(p);
        }
        // Packaging, direct-application materials and services.
        for (int m = 0; m < 8; ++m) {
            // Packaging materials 5001..5008 are kept in materials_ with seq 0. Monthly buys each
            // of them in the first two 30-day blocks.
            Product p{0, 5001 + m, "UN", 0.05, R2(rng_.Real(0.2, 2)), 0};
            mat(p.material, "Embalagem " + std::to_string(m + 1), "M", m < 5 ? 301 : 302, 3, "UN", 0.05, 0, 1);
            materials_.push_back(p);
        }
        // Four more materials with no Product entry, never bought or sold. 5101, 5102 and 6002
        // reach ESTOQUE only through Stock's extra rows, and 6001 gets none.
        mat(5101, "Etiqueta adesiva (aplicação direta)", "M", 302, 3, "UN", 0.01, 1, 1);
        mat(5102, "Fita de arquear (aplicação direta)", "M", 302, 3, "UN", 0.02, 1, 1);
        mat(6001, "Serviço de frete avulso", "S", 401, 4, "UN", 0.0, 0, 1);
        mat(6002, "Serviço de manutenção", "S", 402, 4, "UN", 0.0, 0, 1);
    }

    // Fixed costs for a third of the products in companies 1 and 2, reviewed each quarter; the rest
    // has no fixed cost and falls back to the moving average.
    void Capote() {
        auto& ins = Ins("DRAVO_MAT.CUSTO_CAPOTE", "CODIGO_EMPRESA,CODIGO_MATERIAL,DATA_INICIO,CUSTO_UNITARIO");
        for (auto& p : products_) {
            // seq 2, 5, 8, …, one product in three.
            if (p.seq % 3 != 2) continue;
            // One row per company every 91 days from the first day: 365 days give rows at offsets
            // 0, 91, 182, 273 and 364. The cost drifts 0.02% per day and varies from -2% to +5%.
            for (int company = 1; company <= 2; ++company)
                for (int d = firstDay_; d <= lastDay_; d += 91)
                    ins(company, p.material, static_cast<double>(d), R4(p.cost0 * (1.0 + 0.0002 * (d - firstDay_)) * rng_.Real(0.98, 1.05)));
        }
    }

    void Suppliers() {
        auto& ins = Ins("DRAVO_FIN.FORNECEDOR", "CODIGO_FORNECEDOR,RAZAO_SOCIAL,CGC,UF");
        for (int f = 1; f <= kSuppliers; ++f) {
            std::string uf = rng_.Pick(kUfs);
            std::string cnpj = FormatCnpj(WithCheckDigits(Digits(rng_, 8) + "0001", true));
            // Drawn in this order and used in reverse.
            std::string segundo = rng_.Pick(kSobrenomes);
            std::string primeiro = rng_.Pick(kSobrenomes);
            ins(f, "Indústria " + primeiro + " " + segundo + " S.A.", cnpj, uf);
        }
    }

    // A company's code doubles as its main warehouse's code.
    static int MainWarehouse(int company) { return company; }

    // Moves stock and writes the movement row; `value` is the entry's cost (none for exits and returns).
    void Move(int company, int warehouse, int material, int day, char kind, double qty, double weight, OptD value,
              const char* origem, int64_t doc) {
        auto& ins = Ins("DRAVO_MAT.MOVIMENTO_ESTOQUE",
                        "SEQUENCIAL_MOVIMENTO,CODIGO_EMPRESA,CODIGO_ALMOXARIFADO,CODIGO_MATERIAL,DATA_MOVIMENTO,TIPO_MOVIMENTO,"
                        "QUANTIDADE,PESO,VALOR_TOTAL,ORIGEM,SEQUENCIAL_DOCUMENTO");
        // Quantity and weight are rounded to four places in the row, while stock_ adds the
        // unrounded values.
        ins(++seqMov_, company, warehouse, material, static_cast<double>(day), std::string(1, kind), R4(qty), R4(weight), value,
            origem, doc);
        // operator[] creates a zero position on first touch, and Stock later writes every position
        // in stock_.
        auto& s = stock_[Key(company, warehouse, material)];
        s.first += kind == 'E' ? qty : -qty;
        s.second += kind == 'E' ? weight : -weight;
    }
    static int64_t Key(int company, int warehouse, int material) {
        // The company sits from bit 40, the warehouse in bits 24-39 and the material in the low 24
        // bits: Key(1, 6, 1001) is 2^40 + 6·2^24 + 1001. Stock decodes keys the same way, so
        // material codes must stay below 2^24.
        return (static_cast<int64_t>(company) << 40) | (static_cast<int64_t>(warehouse) << 24) | material;
    }

    // Makes `need` of `p` available in the company's main warehouse, which ships everything: what
    // its other warehouse holds is transferred, purchases cover the rest (an open or cancelled one
    // moves nothing, and one may land in the other warehouse, whence it is transferred too). So the
    // shortage is checked where the goods are and no warehouse's stock goes below zero.
    void Supply(int company, int day, const Product& p, double need) {
        const int wh = MainWarehouse(company);
        // Only company 1 has a second warehouse. 0 stands for none, and tem(0) returns 0 without a
        // lookup.
        const int outro = company == 1 ? kExpedicao : 0;
        // tem reads through operator[], which leaves a zero position for each warehouse looked at,
        // and Stock writes those positions too.
        auto tem = [&](int w) { return w ? stock_[Key(company, w, p.material)].first : 0.0; };
        if (tem(wh) >= need) return;
        while (tem(wh) + tem(outro) < need) Purchase(company, day, p, need, false);
        if (tem(wh) < need) Transfer(company, day, p, outro, wh, std::min(tem(outro), need - tem(wh)));
    }

    // Moves `qty` of `p` between two warehouses of a company on `day`, with its share of the weight.
    void Transfer(int company, int day, const Product& p, int de, int para, double qty) {
        const auto& s = stock_[Key(company, de, p.material)];
        // The weight follows the source's average: 150 units weighing 300 kg give 40 kg for 20
        // units. An empty source moves weight 0.
        const double weight = s.first > 0 ? R4(s.second * qty / s.first) : 0.0;
        // Both legs share one document number from their own sequence.
        const int64_t doc = ++seqTransferencia_;
        Move(company, de, p.material, day, 'S', qty, weight, OptD(), "TRF", doc);
        Move(company, para, p.material, day, 'E', qty, weight, OptD(), "TRF", doc);
    }

    // A purchase invoice of `product` (and sometimes others), with its payable and stock entries.
    void Purchase(int company, int day, const Product& first, double needQty, bool material) {
        auto& nota = Ins("DRAVO_MAT.NOTA_ENTRADA",
                         "SEQUENCIAL_NOTA_ENTRADA,CODIGO_EMPRESA,CODIGO_FORNECEDOR,CODIGO_CLIENTE,NUMERO_NOTA,SERIE,DATA_EMISSAO,"
                         "DATA_ENTRADA,SITUACAO,SEQUENCIAL_CATEGORIA_ENTRADA,CODIGO_ALMOXARIFADO,VALOR_DESCONTO");
        auto& item = Ins("DRAVO_MAT.ITEM_ENTRADA",
                         "SEQUENCIAL_ITEM_ENTRADA,SEQUENCIAL_NOTA_ENTRADA,CODIGO_MATERIAL,CODIGO_UNIDADE_MEDIDA,QUANTIDADE,"
                         "VALOR_UNITARIO,VALOR_TOTAL,VALOR_IPI,VALOR_ICMS_ST,VALOR_FRETE,DESPESAS_ACESSORIAS,VALOR_DESCONTO");
        // The 15% draw is made only for company 1 because of the short-circuit, so companies
        // consume different numbers of draws.
        int warehouse = company == 1 && rng_.Chance(0.15) ? kExpedicao : MainWarehouse(company);
        // Now and then an invoice that is still open or was cancelled: it moves no stock.
        char situacao = rng_.Chance(0.03) ? (rng_.Chance(0.5) ? 'A' : 'C') : 'F';
        int64_t seq = ++seqNotaEntrada_;
        int supplier = rng_.Int(1, kSuppliers);
        double desconto = rng_.Chance(0.1) ? R2(rng_.Real(5, 50)) : 0.0;
        // Emission is up to 3 days before entry, and the invoice number is seq + 1000. The entry
        // category is 3 for material purchases and 1 for goods.
        nota(seq, company, supplier, OptI(), seq + 1000, "1", static_cast<double>(day - rng_.Int(0, 3)), static_cast<double>(day),
             std::string(1, situacao), material ? 3 : 1, warehouse, desconto);
        double total = -desconto;
        std::vector<const Product*> list = {&first};
        // Goods purchases add 0-2 random products. Material purchases keep only the requested one.
        if (!material)
            for (int k = rng_.Int(0, 2); k > 0; --k) list.push_back(&products_[rng_.Next() % products_.size()]);
        for (size_t k = 0; k < list.size(); ++k) {
            const Product& p = *list[k];
            // The first line covers 4-8 times the need, and at least 20. Since it enters at least
            // that much, one final purchase always ends Supply's loop. Extra lines buy 20-200.
            double basis = k == 0 ? std::max(needQty * rng_.Real(4, 8), 20.0) : rng_.Real(20, 200);
            basis = std::round(basis);
            // The unit cost drifts 0.03% per day and varies by ±8%.
            double unitCost = R4(p.cost0 * (1.0 + 0.0003 * (day - firstDay_)) * rng_.Real(0.92, 1.08));
            std::string unit = p.unit;
            double qtyInUnit = basis;
            double toBasis = 1.0;
            // Example: a basis of 50 bought by the box gives 5 boxes at 12 times the unit cost,
            // and 60 units enter stock.
            if (p.unit == "UN" && rng_.Chance(0.3)) {  // bought by the box of 12
                unit = "CX";
                qtyInUnit = std::ceil(basis / 12);
                toBasis = 12;
            }
            double goods = R2(qtyInUnit * toBasis * unitCost);
            double ipi = rng_.Chance(0.3) ? R2(goods * 0.05) : 0.0;
            double st = rng_.Chance(0.15) ? R2(goods * 0.04) : 0.0;
            double frete = rng_.Chance(0.4) ? R2(goods * 0.02) : 0.0;
            double desp = rng_.Chance(0.1) ? R2(rng_.Real(2, 20)) : 0.0;
            double descItem = rng_.Chance(0.2) ? R2(goods * 0.01) : 0.0;
            item(++seqItemEntrada_, seq, p.material, unit, qtyInUnit, R4(unitCost * toBasis), goods, ipi, st, frete, desp,
                 descItem);
            // The invoice total adds each line's landed cost; it started at minus the header
            // discount.
            total += goods + ipi + st + frete + desp - descItem;
            // Only final invoices move stock, valued at the line's landed cost. For KG products
            // the weight is the quantity itself.
            if (situacao == 'F') {
                double q = qtyInUnit * toBasis;
                double weight = p.unit == "KG" ? q : q * p.pesoUnit;
                Move(company, warehouse, p.material, day, 'E', q, weight, R2(goods + ipi + st + frete + desp - descItem),
                     "NFE", seq);
            }
        }
        if (situacao == 'F' && rng_.Chance(0.02))  // an item line with no quantity, as imported from the supplier
            item(++seqItemEntrada_, seq, first.material, first.unit, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        // Open invoices get a payable too; only cancelled ones do not.
        if (situacao != 'C') Payable(company, day, supplier, R2(total), 'M', OptI(seq), std::nullopt);
    }

    // A payable with its payment; expenses (origin 'D') also carry the apportionment to accounts.
    void Payable(int company, int day, int supplier, double value, char origem, OptI notaEntrada,
                 std::optional<std::pair<int, int>> conta) {
        auto& tit = Ins("DRAVO_FIN.TITULO_PAGAR",
                        "SEQUENCIAL_TITULO_PAGAR,CODIGO_EMPRESA,CODIGO_EMPRESA_LOCAL,CODIGO_FORNECEDOR,NUMERO_TITULO,ORIGEM,"
                        "SITUACAO_APROVACAO,DATA_CRIACAO,DATA_EMISSAO,DATA_VENCIMENTO,VALOR_TITULO,VALOR_ABATIMENTO,TAXA_BOLETO,"
                        "SEQUENCIAL_NOTA_ENTRADA");
        auto& rat = Ins("DRAVO_FIN.RATEIO_TITULO_PAGAR",
                        "SEQUENCIAL_RATEIO,SEQUENCIAL_TITULO_PAGAR,CODIGO_EMPENHO,CODIGO_OBJETO_CUSTO,VALOR_RATEIO");
        auto& pag = Ins("DRAVO_FIN.PAGAMENTO_TITULO",
                        "SEQUENCIAL_PAGAMENTO,SEQUENCIAL_TITULO_PAGAR,DATA_PAGAMENTO,VALOR_PAGO,VALOR_ACRESCIMO,VALOR_DESCONTO,"
                        "TIPO_BAIXA");
        auto& fat = Ins("DRAVO_FIN.BAIXA_FATURA_PAGAR",
                        "SEQUENCIAL_BAIXA_FATURA,SEQUENCIAL_TITULO_PAGAR,DATA_PAGAMENTO,TIPO_BAIXA,VALOR_PAGO,VALOR_ACRESCIMO,"
                        "VALOR_DESCONTO");
        auto& conv = Ins("DRAVO_FIN.CONVERSAO_TITULO_PAGAR", "SEQUENCIAL_TITULO_PAGAR,SEQUENCIAL_TITULO_GERADO,DATA_CONVERSAO");
        int64_t seq = ++seqTituloPagar_;
        // Expenses fall due in 5-15 days and purchases in 28.
        int due = day + (origem == 'D' ? rng_.Int(5, 15) : 28);
        // In 4% of titles, an abatement of 3% of the value plus a 3.5 bank fee. The payment below
        // subtracts the same abatement.
        bool abat = rng_.Chance(0.04);
        char aprov = rng_.Chance(0.01) ? 'R' : 'A';
        tit(seq, company, company, supplier, "P" + std::to_string(seq), std::string(1, origem), std::string(1, aprov),
            static_cast<double>(day), static_cast<double>(day), static_cast<double>(due), value, abat ? OptD(R2(value * 0.03)) : OptD(),
            abat ? OptD(3.5) : OptD(), notaEntrada);
        // Only payables tied to an entry invoice go to compras_, for PurchaseApportionment.
        if (notaEntrada) compras_.push_back({seq, value});
        if (conta) {
            // 70% of titles get one apportionment of the whole value. Otherwise 60% goes to the
            // given cost object and the rest to 1 + object % 5 (object 5 gives 1). Both parts add
            // up to the value.
            if (rng_.Chance(0.7)) {
                rat(++seqRateio_, seq, conta->first, conta->second, value);
            } else {
                double a = R2(value * 0.6);
                rat(++seqRateio_, seq, conta->first, conta->second, a);
                rat(++seqRateio_, seq, conta->first, 1 + conta->second % 5, R2(value - a));
            }
        }
        if (origem == 'D' && rng_.Chance(0.01)) {  // renegotiated into a new title: the old one never gets paid
            int64_t novo = ++seqTituloPagar_;
            tit(novo, company, company, supplier, "P" + std::to_string(novo), std::string(1, origem), std::string("A"),
                static_cast<double>(due), static_cast<double>(due), static_cast<double>(due + 30), value, OptD(), OptD(), OptI());
            conv(seq, novo, static_cast<double>(due));
            return;
        }
        // Payment falls 3 days early to 6 late. Nothing is paid when the title is rejected, when
        // the payment would fall after the last day, or in 3% of the rest. The || short-circuits,
        // so the 3% draw happens only when the earlier tests fail.
        int payDay = due + rng_.Int(-3, 6);
        if (aprov == 'R' || payDay > lastDay_ || rng_.Chance(0.03)) return;
        // Example: 1,000.00 paid 4 days late carries interest R4(1000 × 0.00033 × 4) = 1.32, so
        // 1,001.32 is paid if there is no abatement.
        double late = payDay > due ? R4(value * 0.00033 * (payDay - due)) : 0.0;
        double disc = payDay < due && rng_.Chance(0.3) ? R4(value * 0.005) : 0.0;
        double paid = R2(value + late - disc - (abat ? R2(value * 0.03) : 0.0));
        // 85% go to PAGAMENTO_TITULO, always as type N. The rest are written as an invoice
        // write-off of random type.
        if (rng_.Chance(0.85)) {
            pag(++seqPagamento_, seq, static_cast<double>(payDay), paid, late, disc, "N");
        } else {
            static const std::array<const char*, 3> tipos = {"N", "F", "V"};
            fat(++seqBaixaFaturaPagar_, seq, static_cast<double>(payDay), rng_.Pick(tipos), paid, late, disc);
        }
    }

    void Simulate() {
        const int64_t total = o_.items;
        int64_t made = 0;
        int64_t nextReport = total / 10;
        int lastMonth = -1;
        for (int day = firstDay_; day <= lastDay_; ++day) {
            // Returns come before the day's invoices. A return's due day is at least a day after
            // its sale, so it is never flushed on the sale's own day.
            FlushReturns(day);
            int month = MonthIndex(day);
            // Monthly runs on the first day of each 30-day block, before that day's invoices.
            if (month != lastMonth) {
                Monthly(day);
                lastMonth = month;
            }
            // A cumulative target, floored: 1,000 items over 30 days give 33 after day one, 66
            // after day two, and exactly 1,000 on the last day.
            int64_t target = total * (day - firstDay_ + 1) / o_.days;
            while (made < target) {
                // Each invoice has 1-5 items and never passes the target, so made ends at exactly
                // items. Zero items gives no invoices, though the monthly rows are still written.
                int k = static_cast<int>(std::min<int64_t>(rng_.Int(1, 5), target - made));
                made += Invoice(day, k);
                // Reports come about every tenth of the total. With fewer than 10 items the first
                // threshold is 0 and the step 1, so a report follows each invoice.
                if (o_.progress && made >= nextReport) {
                    o_.progress("itens: " + std::to_string(made) + "/" + std::to_string(total));
                    nextReport += std::max<int64_t>(1, total / 10);
                }
            }
        }
    }
    // Counts 30-day blocks from the first day, not calendar months: firstDay_ + 59 is block 1.
    int MonthIndex(int day) const { return (day - firstDay_) / 30; }

    // One outbound invoice of k items; returns the number of items written.
    int Invoice(int day, int k) {
        auto& nota = Ins("DRAVO_VEN.NOTA_SAIDA",
                         "SEQUENCIAL_NOTA_SAIDA,CODIGO_EMPRESA,NUMERO_NOTA_FISCAL,SERIE_NOTA_FISCAL,DATA_EMISSAO,DATA_FATURAMENTO,"
                         "CODIGO_CLIENTE,CODIGO_REPRESENTANTE,SEQUENCIAL_PEDIDO,SEQUENCIAL_CATEGORIA_PEDIDO,SEQUENCIAL_TABELA_PRECO,"
                         "CODIGO_INDICE,SEQUENCIAL_REGIAO_VENDA,SEQUENCIAL_ROMANEIO,ESTADO_EMISSAO,SITUACAO_NOTA");
        auto& item = Ins("DRAVO_VEN.ITEM_NOTA_SAIDA",
                         "ID_ITEM_NOTA,SEQUENCIAL_NOTA_SAIDA,SEQUENCIAL_PRODUTO,QUANTIDADE_UNITARIA,QUANTIDADE_PESO,"
                         "VALOR_PRODUTO_ITEM,COMISSAO,VALOR_FRETE,VALOR_FRETE_NOTA,VALOR_ICMS,VALOR_CUSTO_ICMS,VALOR_FUNDERSUL,"
                         "VALOR_RETENCAO,ICMS_ST,VALOR_IPI,VALOR_PIS,VALOR_COFINS,DESCONTO_ITEM,DESCONTO_CONTRATUAL,"
                         "DESPESAS_ACESSORIAS");
        auto& nfe = Ins("DRAVO_NFE.ITEM_NOTA", "ID_ITEM_NOTA,CFOP,NCM,CHAVE_ACESSO");
        auto& ped = Ins("DRAVO_VEN.PEDIDO",
                        "SEQUENCIAL_PEDIDO,CODIGO_EMPRESA,CODIGO_CLIENTE,CODIGO_REPRESENTANTE,SEQUENCIAL_CATEGORIA_PEDIDO,"
                        "SEQUENCIAL_TABELA_PRECO,CODIGO_INDICE,DATA_EMISSAO,DATA_FATURAMENTO,SEQUENCIAL_ROMANEIO");
        auto& itp = Ins("DRAVO_VEN.ITEM_PEDIDO",
                        "SEQUENCIAL_ITEM_PEDIDO,SEQUENCIAL_PEDIDO,SEQUENCIAL_PRODUTO,QUANTIDADE,PESO,VALOR_UNITARIO,COMISSAO");

        double u = rng_.Real(0, 1);
        // Company 1 issues 50% of invoices, 2 issues 25%, 3 issues 20% and 4 issues 5%.
        int company = u < 0.5 ? 1 : u < 0.75 ? 2 : u < 0.95 ? 3 : 4;
        // Starting at index 3 skips the group's own companies, which are reached only as transfer
        // customers. Customers always makes more than three.
        const Customer* c = &customers_[3 + rng_.Next() % (customers_.size() - 3)];
        double v = rng_.Real(0, 1);
        // Exporters are always category 5. The others are 86% category 1, 5% category 3, 3%
        // category 4 and 6% transfers (category 2).
        int categoria = c->exporta ? 5 : v < 0.86 ? 1 : v < 0.91 ? 3 : v < 0.94 ? 4 : 2;
        if (categoria == 2) {  // transfer to another company of the group
            // Company 1 transfers to 2 and every other company to 1. transferCustomer_ holds
            // codes, hence the - 1.
            int to = company == 1 ? 2 : 1;
            c = &customers_[static_cast<size_t>(transferCustomer_[to] - 1)];
        }
        // Category 4 invoices carry one item with zero quantity and a drawn value, and move no
        // stock.
        if (categoria == 4) k = 1;
        double w = rng_.Real(0, 1);
        // 2% are cancelled and 1.5% are 'R'; the rest are normal. Only 'N' invoices move stock.
        char situacao = w < 0.02 ? 'C' : w < 0.035 ? 'R' : 'N';
        // Exports use index 2 and price table 3, and their values are divided by the day's dollar
        // quote below.
        int indice = categoria == 5 ? 2 : 1;
        int tabela = categoria == 5 ? 3 : rng_.Chance(0.3) ? 2 : 1;
        int agent = rng_.Chance(0.9) ? c->agent : rng_.Int(1, kAgents);
        bool hasAgent = !rng_.Chance(0.01);
        bool hasOrder = categoria != 4 && !rng_.Chance(0.08);
        // The issuing state by company is MS for 2, PR for 1, and SP for 3 and 4. It is compared
        // with the customer's state for the ICMS rate and the CFOP.
        std::string uf = company == 2 ? "MS" : company == 1 ? "PR" : "SP";

        // Loads: a few invoices share one, whose freight is apportioned to their items.
        OptI romaneio;
        // 90% of invoices join the company's open load. When the load has no places left, a new
        // one opens with 3-8 places and freight of 150-900, or none in 6% of cases.
        if (!rng_.Chance(0.1)) {
            auto& cur = romaneioAtual_[company];
            if (cur.second <= 0) {
                cur.first = ++seqRomaneio_;
                cur.second = rng_.Int(3, 8);
                double frete = rng_.Chance(0.06) ? 0.0 : R2(rng_.Real(150, 900));
                Ins("DRAVO_VEN.ROMANEIO", "SEQUENCIAL_ROMANEIO,CODIGO_EMPRESA,DATA_SAIDA,PLACA,VALOR_FRETE")(
                    cur.first, company, static_cast<double>(day), "ABC" + std::to_string(1000 + cur.first % 9000), frete);
            }
            --cur.second;
            romaneio = cur.first;
        }

        int64_t seqNota = ++seqNota_;
        OptI pedido;
        if (hasOrder) {
            pedido = ++seqPedido_;
            ped(*pedido, company, c->code, agent, categoria, tabela, indice, static_cast<double>(day - rng_.Int(0, 6)),
                static_cast<double>(day), romaneio);
        }
        // Numbers count from 1 per company, apart from seqNota_.
        int64_t numero = ++numeroNota_[company];
        nota(seqNota, company, numero, "1", static_cast<double>(day), static_cast<double>(day), c->code,
             hasAgent ? OptI(agent) : OptI(), pedido, categoria, tabela, indice, c->regiao, romaneio, uf,
             std::string(1, situacao));

        // Export values are divided by the rate, so they are in dollars: with a quote of 5.00, an
        // item worth 1,000.00 is written as 200.00.
        double rate = indice == 2 ? Dollar(day) : 1.0;
        double invoiceTotal = 0;
        for (int i = 0; i < k; ++i) {
            const Product& p = products_[rng_.Next() % products_.size()];
            // 1-60 whole units. The weight follows from the unit weight, and KG products are
            // priced on weight.
            double qty = categoria == 4 ? 0.0 : std::round(rng_.Real(1, 60));
            double weight = R4(qty * p.pesoUnit);
            double basis = p.unit == "KG" ? weight : qty;
            // Table 2 prices are 7% off, and prices drift 0.02% per day.
            double unitPrice = (tabela == 2 ? p.price * 0.93 : p.price) * (1.0 + 0.0002 * (day - firstDay_));
            double value = categoria == 4 ? R2(rng_.Real(5, 80)) : R2(basis * unitPrice * rng_.Real(0.97, 1.03) / rate);
            bool exporta = categoria == 5;
            // ICMS is 0 on exports, 18% inside the issuing state and 12% across states.
            double icmsRate = exporta ? 0.0 : c->uf == uf ? 0.18 : 0.12;
            double icms = R2(value * icmsRate);
            // 35% of items carry an explicit zero here, not NULL.
            OptD custoIcms = rng_.Chance(0.35) ? OptD(0.0) : OptD(R2(icms * rng_.Real(0.9, 1.0)));
            OptD fundersul, retencao;
            // Only company 2 fills these. Its retention is negative in 10% of items.
            if (company == 2) {
                fundersul = R2(value * 0.005);
                retencao = rng_.Chance(0.1) ? R2(-value * 0.01) : R2(value * 0.02);
            }
            double st = !exporta && rng_.Chance(0.2) ? R2(value * 0.05) : 0.0;
            double ipi = !exporta && rng_.Chance(0.3) ? R2(value * 0.04) : 0.0;
            double pis = exporta ? 0.0 : R2(value * 0.0165);
            double cofins = exporta ? 0.0 : R2(value * 0.076);
            double desc = rng_.Chance(0.25) ? R2(value * rng_.Real(0.02, 0.05)) : 0.0;
            OptD descContr = rng_.Chance(0.1) ? OptD(R2(value * 0.01)) : OptD();
            double desp = rng_.Chance(0.1) ? R2(rng_.Real(5, 30)) : 0.0;
            // Exports pay 3% and the rest the agent's rate. Category 3 items, and 2% of the
            // others, get no commission.
            double pct = exporta ? 3.0 : agentPct_[agent];
            OptD comissao = categoria == 3 || rng_.Chance(0.02) ? OptD() : OptD(R4(value * pct / 100));
            double frete = rng_.Chance(0.35) ? 0.0 : R2(value * rng_.Real(0.01, 0.04));
            double freteNota = rng_.Chance(0.3) ? R2(value * 0.02) : 0.0;
            int64_t id = ++seqItemNota_;
            item(id, seqNota, p.seq, qty, weight, value, comissao, frete, freteNota, icms, custoIcms, fundersul, retencao,
                 st, ipi, pis, cofins, desc, descContr, desp);
            // This invoice total is what Receivables splits into instalments.
            invoiceTotal += value + st + ipi + desp + freteNota - desc;
            if (!rng_.Chance(0.03)) {  // a few items never got their electronic-invoice record
                // 7101 for exports, then fixed codes for categories 3, 2 and 4, then same-state
                // and interstate sales.
                int cfop = exporta ? 7101 : categoria == 3 ? 5910 : categoria == 2 ? 5152 : categoria == 4 ? 5949
                           : c->uf == uf ? 5102 : 6101;
                nfe(id, cfop, "1006" + std::to_string(1000 + p.seq % 9000), OptI());
            }
            // The order item's price is in the invoice's currency, within ±2% of the list price.
            if (pedido && !rng_.Chance(0.03))  // items added at billing have no order item
                itp(++seqItemPedido_, *pedido, p.seq, qty, weight, R4(unitPrice / rate * rng_.Real(0.98, 1.02)), pct);
            // Cancelled, 'R' and category 4 items stop here: they get no stock exit and no return.
            if (situacao != 'N' || categoria == 4) continue;
            // Stock out of the main warehouse, supplied first when it would run short.
            int wh = MainWarehouse(company);
            double costQty = p.unit == "KG" ? weight : qty;
            // Supply runs first, so the exit never takes the main warehouse below zero. For KG
            // products the quantity moved is the weight.
            Supply(company, day, p, costQty);
            Move(company, wh, p.material, day, 'S', costQty, weight, OptD(), "NFS", seqNota);
            // Returns come from 3% of category 1 and 5 items and 2% of category 3 items. They fall
            // due 1-20 days later.
            if ((categoria == 1 || categoria == 5 || categoria == 3) && rng_.Chance(categoria == 3 ? 0.02 : 0.03)) {
                double share = rng_.Real(0.1, 1.0);
                int motivo = rng_.Int(1, 4);
                // Reason 3 returns weight only: quantity 0 and 5% of the weight. Other reasons
                // return at least one unit.
                double rq = motivo == 3 ? 0.0 : std::max(1.0, std::round(qty * share));
                double rw = motivo == 3 ? R4(weight * 0.05) : R4(rq * p.pesoUnit);
                // Category 3 returns enter under entry category 5, others under 2.
                returns_.emplace(day + rng_.Int(1, 20),
                                 PendingReturn{id, company, c->code, p.seq - 1, rq, rw, motivo, categoria == 3 ? 5 : 2});
            }
        }
        // Titles of a cancelled invoice may exist from before the cancellation; reports leave them out.
        bool titulos = situacao == 'N' || (situacao == 'C' && rng_.Chance(0.5));
        // Transfers and category 3 invoices get no receivables.
        if (titulos && categoria != 2 && categoria != 3) Receivables(company, day, c->code, seqNota, R2(invoiceTotal));
        return k;
    }

    void FlushReturns(int day) {
        auto& dev = Ins("DRAVO_VEN.DEVOLUCAO_VENDA",
                        "SEQUENCIAL_DEVOLUCAO,ID_ITEM_NOTA,SEQUENCIAL_NOTA_ENTRADA,SEQUENCIAL_CATEGORIA_ENTRADA,"
                        "CODIGO_MOTIVO_DEVOLUCAO_VENDA,DATA_MOVIMENTO,QUANTIDADE_DEVOLVIDA,PESO_DEVOLVIDO");
        auto& nota = Ins("DRAVO_MAT.NOTA_ENTRADA",
                         "SEQUENCIAL_NOTA_ENTRADA,CODIGO_EMPRESA,CODIGO_FORNECEDOR,CODIGO_CLIENTE,NUMERO_NOTA,SERIE,DATA_EMISSAO,"
                         "DATA_ENTRADA,SITUACAO,SEQUENCIAL_CATEGORIA_ENTRADA,CODIGO_ALMOXARIFADO,VALOR_DESCONTO");
        // The multimap yields returns by due day and, for equal days, in the order they were
        // queued. Returns due after the last simulated day stay queued and are never written.
        while (!returns_.empty() && returns_.begin()->first <= day) {
            PendingReturn r = returns_.begin()->second;
            int when = returns_.begin()->first;
            returns_.erase(returns_.begin());
            if (when > lastDay_) continue;
            // Returns share the numbering of purchase invoices. Series "D" and a customer in place
            // of a supplier mark them.
            int64_t seq = ++seqNotaEntrada_;
            // The return invoice is issued by the customer.
            nota(seq, r.company, OptI(), OptI(r.customer), seq + 1000, "D", static_cast<double>(when), static_cast<double>(when),
                 "F", r.categoria, MainWarehouse(r.company), 0.0);
            dev(++seqDevolucao_, r.item, seq, r.categoria, r.motivo, static_cast<double>(when), r.qty, r.weight);
            const Product& p = products_[static_cast<size_t>(r.product)];
            // Stock enters in the cost unit: weight for KG products, quantity otherwise. A
            // weight-only return of a product that is not KG moves nothing.
            double q = p.unit == "KG" ? r.weight : r.qty;
            if (q > 0) Move(r.company, MainWarehouse(r.company), p.material, when, 'E', q, r.weight, OptD(), "DEV", seq);
        }
    }

    // Receivable titles of an invoice (one to three instalments) and what became of them.
    void Receivables(int company, int day, int customer, int64_t nota, double total) {
        auto& tit = Ins("DRAVO_FIN.TITULO_RECEBER",
                        "SEQUENCIAL_TITULO_RECEBER,CODIGO_EMPRESA,CODIGO_EMPRESA_LOCAL,CODIGO_CLIENTE,NUMERO_TITULO,PARCELA,"
                        "ORIGEM,SITUACAO_APROVACAO,DATA_CRIACAO,DATA_EMISSAO,DATA_VENCIMENTO_ORIGINAL,DATA_VENCIMENTO,"
                        "DATA_BAIXA,VALOR_TITULO,SALDO,SITUACAO,BAIXA_PERDA,CODIGO_EMPENHO,CODIGO_OBJETO_CUSTO");
        auto& rel = Ins("DRAVO_FIN.RELACIONAMENTO_TITULO_RECEBER", "SEQUENCIAL_NOTA_SAIDA,SEQUENCIAL_TITULO_RECEBER");
        // One to three instalments.
        int n = rng_.Int(1, 3);
        for (int k = 1; k <= n; ++k) {
            // The last instalment takes the remainder, so the instalments add up to the total:
            // 100.00 in three gives 33.33, 33.33 and 34.34 less 1.00, that is 33.34.
            double value = k < n ? R2(total / n) : R2(total - R2(total / n) * (n - 1));
            // Instalments fall about 28 days apart. 5% are postponed a week, and the original due
            // date is kept.
            int dueOrig = day + 28 * k + rng_.Int(0, 3);
            int due = rng_.Chance(0.05) ? dueOrig + 7 : dueOrig;
            int64_t seq = ++seqTituloReceber_;
            // Receipt runs before the title row because the title carries its outcome. Settled
            // titles get status B and balance 0; open ones get A and the full value.
            auto settled = Receipt(seq, company, due, value);
            tit(seq, company, company, customer, std::to_string(nota) + "/" + std::to_string(k), k, "F",
                rng_.Chance(0.01) ? "R" : "A", static_cast<double>(day), static_cast<double>(day), static_cast<double>(dueOrig),
                static_cast<double>(due), settled.first ? OptD(*settled.first) : OptD(), value, settled.first ? 0.0 : value,
                settled.first ? "B" : "A", settled.second ? 1 : 0, OptI(), OptI());
            rel(nota, seq);
        }
    }

    // Writes the receipt of a title, if it was received by the end of the data; returns the
    // write-off day and whether it was written off as a loss.
    std::pair<std::optional<int>, bool> Receipt(int64_t titulo, int company, int due, double value) {
        auto& rec = Ins("DRAVO_FIN.RECEBIMENTO",
                        "SEQUENCIAL_RECEBIMENTO,SEQUENCIAL_TITULO_RECEBER,DATA_RECEBIMENTO,VALOR_RECEBIDO,VALOR_JUROS,VALOR_MULTA,"
                        "VALOR_DESCONTO,VALOR_DESCONTO_PONTUALIDADE,TIPO_BAIXA");
        auto& chq = Ins("DRAVO_FIN.RECEBIMENTO_CHEQUE",
                        "SEQUENCIAL_RECEBIMENTO_CHEQUE,SEQUENCIAL_TITULO_RECEBER,DATA_RECEBIMENTO,NUMERO_CHEQUE,CODIGO_BANCO,"
                        "VALOR_RECEBIDO,VALOR_JUROS,VALOR_MULTA,VALOR_DESCONTO,VALOR_DESCONTO_PONTUALIDADE,TIPO_BAIXA");
        auto& fat = Ins("DRAVO_FIN.BAIXA_FATURA_RECEBER",
                        "SEQUENCIAL_BAIXA_FATURA,SEQUENCIAL_TITULO_RECEBER,DATA_RECEBIMENTO,TIPO_BAIXA,VALOR_RECEBIDO,VALOR_JUROS,"
                        "VALOR_MULTA,VALOR_DESCONTO,VALOR_DESCONTO_PONTUALIDADE");
        auto& ins = Ins("DRAVO_FIN.INSTRUCAO_TITULO_RECEBER",
                        "SEQUENCIAL_INSTRUCAO,SEQUENCIAL_TITULO_RECEBER,CODIGO_INSTRUCAO,DATA_INSTRUCAO,VALOR_ABATIMENTO,ALTERA_VALOR");
        // Payment falls 6 days early to 25 late. Titles paid after the last day, or in 4% of
        // cases, stay open.
        int payDay = due + rng_.Int(-6, 25);
        if (payDay > lastDay_ || rng_.Chance(0.04)) return {std::nullopt, false};
        // 0.7% are written off as a loss, with type P and zero values.
        if (rng_.Chance(0.007)) {  // written off as a loss
            fat(++seqBaixaFaturaReceber_, titulo, static_cast<double>(payDay), "P", 0.0, 0.0, 0.0, 0.0, 0.0);
            return {payDay, true};
        }
        // Example: 500.00 paid 8 days late carries interest 1.32 and a fine of 10.00 (more than 5
        // days late). Without discounts, 511.32 is received.
        int late = payDay - due;
        double juros = late > 0 ? R2(value * 0.00033 * late) : 0.0;
        double multa = late > 5 ? R2(value * 0.02) : 0.0;
        // A punctuality discount of 1% goes to 40% of early payments.
        double pont = late < 0 && rng_.Chance(0.4) ? R2(value * 0.01) : 0.0;
        double desc = rng_.Chance(0.03) ? R2(value * 0.02) : 0.0;
        if (rng_.Chance(0.02)) {  // an abatement instruction to the bank
            bool totalAbat = rng_.Chance(0.5);
            double a = R2(value * 0.03);
            // Code 04 marks a total abatement, which does not alter the value; 05 marks the other
            // kind. Either is dated 1-10 days before due.
            ins(++seqInstrucao_, titulo, totalAbat ? "04" : "05", static_cast<double>(due - rng_.Int(1, 10)), a, totalAbat ? 0 : 1);
            if (totalAbat && rng_.Chance(0.5)) desc = a;  // the receipt already carries exactly that discount
        }
        double received = R2(value + juros + multa - pont - desc);
        // 72% are cash receipts, 13% cheques and 15% invoice write-offs.
        double r = rng_.Real(0, 1);
        if (r < 0.72) {
            int64_t s = ++seqRecebimento_;
            rec(s, titulo, static_cast<double>(payDay), received, juros, multa, desc, pont, "N");
            // 5% of cash receipts also get a bank credit naming the receipt.
            if (rng_.Chance(0.05))
                BankMove(company, payDay, "CR", received, 6, 'B', OptI(s), OptI(), std::nullopt);
        } else if (r < 0.85) {
            int64_t s = ++seqRecebimentoCheque_;
            // The cheque number is 100000 plus its sequence, and the bank is 1 or 341.
            chq(s, titulo, static_cast<double>(payDay), std::to_string(100000 + s),
                rng_.Chance(0.5) ? 1 : 341, received, juros, multa, desc, pont, "N");
        } else {
            static const std::array<const char*, 5> tipos = {"D", "F", "N", "C", "V"};
            fat(++seqBaixaFaturaReceber_, titulo, static_cast<double>(payDay), rng_.Pick(tipos), received, juros, multa, desc,
                pont);
        }
        return {payDay, false};
    }

    void BankMove(int company, int day, const char* kind, double value, int hist, char origem, OptI recebimento,
                  OptI contrapartida, std::optional<std::pair<int, int>> conta) {
        auto& mov = Ins("DRAVO_FIN.MOVIMENTO_BANCARIO",
                        "SEQUENCIAL_MOVIMENTO,CODIGO_EMPRESA,CODIGO_EMPRESA_LOCAL,CODIGO_CONTA_BANCARIA,DATA_MOVIMENTO,"
                        "TIPO_MOVIMENTO,VALOR,CODIGO_HISTORICO,ORIGEM,SEQUENCIAL_RECEBIMENTO,SEQUENCIAL_PAGAMENTO,"
                        "SEQUENCIAL_CHEQUE_PRE,SEQUENCIAL_ESTORNO_PAGAMENTO,SEQUENCIAL_CREDITO_INDEFINIDO,"
                        "SEQUENCIAL_MOVIMENTO_CONTRAPARTIDA,CODIGO_EMPENHO,CODIGO_OBJETO_CUSTO,HISTORICO");
        // The account is company × 10 + 1. Debits are always stored negative, whatever the sign of
        // value; credits are stored as given.
        mov(++seqMovBanco_, company, company, company * 10 + 1, static_cast<double>(day), kind,
            std::string(kind) == "DB" ? -std::fabs(value) : value, hist, std::string(1, origem), recebimento, OptI(),
            OptI(), OptI(), OptI(), contrapartida, conta ? OptI(conta->first) : OptI(), conta ? OptI(conta->second) : OptI(),
            "Histórico " + std::to_string(hist));
    }

    void BankLinked(int company, int day) {
        auto& mov = Ins("DRAVO_FIN.MOVIMENTO_BANCARIO",
                        "SEQUENCIAL_MOVIMENTO,CODIGO_EMPRESA,CODIGO_EMPRESA_LOCAL,CODIGO_CONTA_BANCARIA,DATA_MOVIMENTO,"
                        "TIPO_MOVIMENTO,VALOR,CODIGO_HISTORICO,ORIGEM,SEQUENCIAL_RECEBIMENTO,SEQUENCIAL_PAGAMENTO,"
                        "SEQUENCIAL_CHEQUE_PRE,SEQUENCIAL_ESTORNO_PAGAMENTO,SEQUENCIAL_CREDITO_INDEFINIDO,"
                        "SEQUENCIAL_MOVIMENTO_CONTRAPARTIDA,CODIGO_EMPENHO,CODIGO_OBJETO_CUSTO,HISTORICO");
        double d = static_cast<double>(day);
        int64_t conta = company * 10 + 1;
        // Five movements, each filling a different linked-document column. The first names the
        // latest payment written so far, or 0 if none has been. The cheque, reversal and
        // unidentified credit point at their own movement number. The last is an application
        // posting with an account and cost object.
        mov(++seqMovBanco_, company, company, conta, d, "DB", -R2(rng_.Real(100, 900)), 6, "B", OptI(), OptI(seqPagamento_ + 0),
            OptI(), OptI(), OptI(), OptI(), OptI(), OptI(), "Pagamento de título");
        int64_t id = ++seqMovBanco_;  // the linked document keys reuse the movement's own number
        mov(id, company, company, conta, d, "CR", R2(rng_.Real(100, 900)), 6, "B", OptI(), OptI(), OptI(id),
            OptI(), OptI(), OptI(), OptI(), OptI(), "Cheque pré-datado");
        id = ++seqMovBanco_;
        mov(id, company, company, conta, d, "CR", R2(rng_.Real(50, 300)), 6, "B", OptI(), OptI(), OptI(),
            OptI(id), OptI(), OptI(), OptI(), OptI(), "Estorno de pagamento");
        id = ++seqMovBanco_;
        mov(id, company, company, conta, d, "CR", R2(rng_.Real(50, 300)), 6, "B", OptI(), OptI(), OptI(), OptI(),
            OptI(id), OptI(), OptI(), OptI(), "Crédito não identificado");
        mov(++seqMovBanco_, company, company, conta, d, "DB", -R2(rng_.Real(20, 90)), 5, "A", OptI(), OptI(), OptI(), OptI(),
            OptI(), OptI(), OptI(3203), OptI(1), "Lançamento de aplicação");
    }

    // Once a month: expenses and their payables, bank fees and transfers, manual receivables,
    // accounting postings, and early packaging purchases.
    void Monthly(int day) {
        // Expense accounts. 3101 and 3102 carry the larger bases.
        static const std::array<int, 8> contas = {3101, 3102, 3103, 3104, 3105, 3106, 3107, 3108};
        for (int company = 1; company <= 4; ++company) {
            for (int conta : contas) {
                // Company 4 gets only account 3101.
                if (company == 4 && conta != 3101) continue;
                double base = conta == 3101 ? 18000 : conta == 3102 ? 6000 : 900;
                int objeto = rng_.Int(1, 5);
                // Divided by the company number: company 2's account 3102 falls between 2,400 and
                // 3,600.
                double valor = R2(base * rng_.Real(0.8, 1.2) / company);
                int fornecedor = rng_.Int(1, kSuppliers);
                // The payable's date can pass the last day; its payment is then never written.
                int vencimento = day + rng_.Int(0, 20);
                Payable(company, vencimento, fornecedor, valor, 'D', OptI(), std::make_pair(conta, objeto));
            }
            int d = day + rng_.Int(0, 25);
            // When the draw lands past the last day, the company skips the bank movements, the
            // manual receivable and the packaging purchases for this block.
            if (d > lastDay_) continue;
            BankMove(company, d, "DB", R2(rng_.Real(40, 180)), 1, 'B', OptI(), OptI(), std::make_pair(3201, 1));
            BankMove(company, d, "DB", R2(rng_.Real(5, 40)), 5, 'B', OptI(), OptI(), std::make_pair(3203, 1));
            BankMove(company, d, "CR", R2(rng_.Real(100, 600)), 2, 'B', OptI(), OptI(), std::make_pair(3204, 1));
            // A transfer between own accounts: both legs, each naming the other.
            int64_t a = seqMovBanco_ + 1, b = seqMovBanco_ + 2;
            double t = R2(rng_.Real(1000, 5000));
            // The two legs' numbers were taken as the next two from seqMovBanco_, which each
            // BankMove raises by one. A movement written between these two calls would break the
            // cross-reference.
            BankMove(company, d, "DB", t, 3, 'B', OptI(), OptI(b), std::nullopt);
            BankMove(company, d, "CR", t, 3, 'B', OptI(), OptI(a), std::nullopt);
            BankMove(company, d, "DB", R2(rng_.Real(200, 800)), 4, 'C', OptI(), OptI(), std::nullopt);
            // Movements that come from other documents, or from outside the bank and cash books.
            BankLinked(company, d);
            // A receivable that is not an invoice's (rent of a shed), received on time.
            int64_t seq = ++seqTituloReceber_;
            double v = R2(rng_.Real(800, 1500));
            // Receipt draws before the row is written, as in Receivables. This title goes through
            // the column list Receivables opened, which Ins requires to match. The customer is
            // customers_[3], the first one outside the group.
            auto settled = Receipt(seq, company, d + 10, v);
            Ins("DRAVO_FIN.TITULO_RECEBER",
                "SEQUENCIAL_TITULO_RECEBER,CODIGO_EMPRESA,CODIGO_EMPRESA_LOCAL,CODIGO_CLIENTE,NUMERO_TITULO,PARCELA,"
                "ORIGEM,SITUACAO_APROVACAO,DATA_CRIACAO,DATA_EMISSAO,DATA_VENCIMENTO_ORIGINAL,DATA_VENCIMENTO,"
                "DATA_BAIXA,VALOR_TITULO,SALDO,SITUACAO,BAIXA_PERDA,CODIGO_EMPENHO,CODIGO_OBJETO_CUSTO")(
                seq, company, company, customers_[3].code, "M" + std::to_string(seq), 1, "M", "A", static_cast<double>(d),
                static_cast<double>(d), static_cast<double>(d + 10), static_cast<double>(d + 10),
                settled.first ? OptD(*settled.first) : OptD(), v, settled.first ? 0.0 : v, settled.first ? "B" : "A", 0,
                OptI(3204), OptI(1));
            // Packaging is bought only in blocks 0 and 1, 200 of each material, as category 3
            // entries.
            if (MonthIndex(day) < 2)
                for (auto& m : materials_) Purchase(company, day, m, 200, true);
        }
        // Runs once per block and writes company 1's lots only.
        Postings(day);
    }

    // Accounting lots of company 1: balanced ones, and in the first months the kinds of fault the
    // inconsistency check looks for (unbalanced lot, synthetic, inactive or missing account).
    void Postings(int day) {
        auto& lan = Ins("DRAVO_FIS.LANCAMENTO_CONTABIL",
                        "SEQUENCIAL_LANCAMENTO,CODIGO_EMPRESA,LOTE,DATA,ESPECIE,DOCUMENTO,SEQUENCIAL_CONTA_CONTABIL,"
                        "VALOR_DEBITO,VALOR_CREDITO,HISTORICO");
        int month = MonthIndex(day);
        for (int k = 0; k < 3; ++k) {
            int64_t lote = ++seqLote_;
            double v = R2(rng_.Real(100, 5000));
            // Debits go to accounts 4-6 and credits to account 13. Each lot is balanced except for
            // the faults below.
            OptI debitAccount = 4 + k;
            double credit = v;
            if (month == 0 && k == 0) credit = R2(v - 10);   // unbalanced lot
            if (month == 1 && k == 1) debitAccount = 2;      // synthetic account
            if (month == 2 && k == 2) debitAccount = 12;     // inactive account
            if (month == 3 && k == 0) debitAccount = OptI(); // no account
            lan(++seqLancamento_, 1, lote, static_cast<double>(day), "NFE", "DOC" + std::to_string(lote), debitAccount, v, 0.0,
                "Lançamento de despesa");
            lan(++seqLancamento_, 1, lote, static_cast<double>(day), "NFE", "DOC" + std::to_string(lote), OptI(13), 0.0, credit,
                "Contrapartida");
        }
    }

    // The payables of entry invoices, apportioned whole to the stock account and the logistics cost
    // object. Written after the simulation and with no draw, so every other row stays as it was.
    void PurchaseApportionment() {
        auto& rat = Ins("DRAVO_FIN.RATEIO_TITULO_PAGAR",
                        "SEQUENCIAL_RATEIO,SEQUENCIAL_TITULO_PAGAR,CODIGO_EMPENHO,CODIGO_OBJETO_CUSTO,VALOR_RATEIO");
        // Makes no draws. Payables of open purchases are included; cancelled purchases never
        // reached compras_.
        for (const auto& [titulo, valor] : compras_) rat(++seqRateio_, titulo, kContaEstoque, kObjetoLogistica, valor);
    }

    // The stock positions left by the movements, plus stock records with no movement at all.
    void Stock() {
        auto& est = Ins("DRAVO_MAT.ESTOQUE", "CODIGO_EMPRESA,CODIGO_ALMOXARIFADO,CODIGO_MATERIAL,QUANTIDADE,PESO");
        // Copied into an ordered map, so rows come out in key order rather than hash order.
        std::map<int64_t, std::pair<double, double>> sorted(stock_.begin(), stock_.end());
        // Decoding mirrors Key: the company from bit 40, 16 bits of warehouse from bit 24, and the
        // low 24 bits of material.
        for (auto& [key, s] : sorted)
            est(static_cast<int>(key >> 40), static_cast<int>((key >> 24) & 0xFFFF), static_cast<int>(key & 0xFFFFFF),
                R4(s.first), R4(s.second));
        // Positions with no movement at all: two direct-application materials, and a service in
        // warehouse 5.
        est(1, 1, 5101, 0.0, 0.0);
        est(1, 1, 5102, 0.0, 0.0);
        est(1, 5, 6002, 0.0, 0.0);
    }

    static constexpr int kAgents = 12;
    static constexpr int kSuppliers = 20;
    // Used only by PurchaseApportionment, as the account and cost object of every purchase
    // payable.
    static constexpr int kContaEstoque = 1104;
    static constexpr int kObjetoLogistica = 4;
    static constexpr int kExpedicao = 6;  // company 1's second warehouse, which receives some purchases

    db::Engine& db_;
    const DemoOptions& o_;
    DemoStats& st_;
    const EngineObjects& objects_;
    Rng rng_;
    int firstDay_, lastDay_;
    // One Insert per table name. It owns the sinks until Run finishes them.
    std::map<std::string, std::unique_ptr<Insert>> ins_;
    // Maps each day to its quote, for business days only.
    std::map<int, double> dollar_;
    std::map<int, double> agentPct_;
    std::vector<Customer> customers_;
    // Maps a group company to its customer code.
    std::map<int, int> transferCustomer_;
    int semEstado_ = 0;
    std::vector<Product> products_, materials_;
    // Maps Key(company, warehouse, material) to the running quantity and weight.
    std::unordered_map<int64_t, std::pair<double, double>> stock_;
    // Maps a company to its current load number and the invoices that load can still take.
    std::map<int, std::pair<int64_t, int>> romaneioAtual_;
    std::map<int, int64_t> numeroNota_;
    // Maps a due day to a pending return.
    std::multimap<int, PendingReturn> returns_;
    std::vector<std::pair<int64_t, double>> compras_;  // payables of entry invoices: title, value
    // Each sequence is incremented before use, so numbering starts at 1.
    int64_t seqMov_ = 0, seqNotaEntrada_ = 0, seqItemEntrada_ = 0, seqTituloPagar_ = 0, seqRateio_ = 0,
            seqPagamento_ = 0, seqBaixaFaturaPagar_ = 0, seqNota_ = 0, seqItemNota_ = 0, seqPedido_ = 0,
            seqItemPedido_ = 0, seqRomaneio_ = 0, seqDevolucao_ = 0, seqTituloReceber_ = 0, seqRecebimento_ = 0,
            seqRecebimentoCheque_ = 0, seqBaixaFaturaReceber_ = 0, seqInstrucao_ = 0, seqMovBanco_ = 0, seqLote_ = 0,
            seqLancamento_ = 0, seqTransferencia_ = 0;
};

// A setting of the embedded engine's load; one the engine does not take changes nothing.
void Pragma(db::Engine& db, const char* sql) {
    // Only std::exception is swallowed; other exception types still propagate.
    try {
        db.Exec(sql);
    } catch (const std::exception&) {
    }
}

}  // namespace

void CheckDemoOptions(const DemoOptions& options) {
    // Zero items is allowed. It gives the reference rows, masters and monthly data without
    // invoices.
    if (options.items < 0) throw rtl::Exception("Quantidade de itens inválida: " + std::to_string(options.items));
    if (options.days < 30) throw rtl::Exception("O período da base de demonstração deve ter ao menos 30 dias.");
}

// Writes rows only: no schema, savepoint or indexes, which the caller must provide. The Generator
// and its state last only for this call.
void LoadDemoRows(db::Engine& engine, const DemoOptions& options, DemoStats& stats) {
    Generator g(engine, options, stats);
    g.Run();
}

// Works on an already open connection. It checks the options, creates the schema, then loads rows
// and indexes inside a savepoint.
DemoStats SeedDemo(db::Connection& connection, const DemoOptions& options) {
    CheckDemoOptions(options);
    DemoStats stats;
    db::Engine& db = connection.GetEngine();
    // The schema script runs before the savepoint, so a failed load rolls back the rows and
    // indexes but keeps the tables.
    ExecScript(db, SchemaSql());
    db.Savepoint("erpdb_seed");
    try {
        LoadDemoRows(db, options, stats);
        // Indexes and triggers are created after the rows, so they are built over the loaded
        // tables and no trigger fires during the load.
        if (options.progress) options.progress("criando índices");
        ExecScript(db, IndexSql());
        db.Release("erpdb_seed");
    } catch (...) {
        // Failures of the rollback itself are ignored, so the original exception is the one
        // rethrown.
        try {
            db.RollbackTo("erpdb_seed");
            db.Release("erpdb_seed");
        } catch (...) {
        }
        // ForgetSchema runs on the failure path as well as after success.
        db.ForgetSchema();
        throw;
    }
    db.ForgetSchema();
    return stats;
}

// Builds the database in a temporary file beside path. The file is moved into place only after the
// load, ANALYZE and the switch to WAL have all succeeded.
DemoStats CreateDemoDatabase(const std::string& path, const DemoOptions& options) {
    CheckDemoOptions(options);
    namespace fs = std::filesystem;
    // A name of its own beside the target (exclusive, owner only): two seeds of one file never write
    // into each other's, and one killed half way is cleaned up by the next.
    std::unique_ptr<rtl::FileBeside> file;
    try {
        // Failures to reserve the temporary name are reported against the target path.
        file = std::make_unique<rtl::FileBeside>(path);
    } catch (const rtl::Exception& e) {
        throw rtl::Exception("Não foi possível criar a base " + path + ": " + e.what());
    }
    const std::string tmp = file->TempPath();
    std::error_code ec;
    std::unique_ptr<db::Connection> connection;
    try {
        db::ConnectionSettings settings;
        settings.walMode = false;  // the load runs without a journal, the file is moved into place whole
        connection = db::Connection::Open(tmp, settings);
    } catch (const std::exception& e) {
        throw rtl::Exception("Não foi possível criar a base " + path + ": " + e.what());
    }
    db::Engine& db = connection->GetEngine();
    DemoStats stats;
    try {
        Pragma(db, "PRAGMA page_size=16384");  // fewer, larger pages: less allocation and fewer splits while loading
        // With no journal and no sync, a crash mid-load leaves a broken temporary file. Commit is
        // only reached after success.
        Pragma(db, "PRAGMA journal_mode=OFF");
        Pragma(db, "PRAGMA synchronous=OFF");
        Pragma(db, "PRAGMA locking_mode=EXCLUSIVE");
        // A negative cache_size is in KiB: 262,144 KiB is 256 MiB.
        Pragma(db, "PRAGMA cache_size=-262144");
        Pragma(db, "PRAGMA temp_store=MEMORY");
        Pragma(db, "PRAGMA threads=2");  // helper threads for the index sorts
        stats = SeedDemo(*connection, options);
        // Sampled statistics: enough for the planner, seconds cheaper than a full scan of every index.
        Pragma(db, "PRAGMA analysis_limit=1000");
        // ANALYZE goes through ExecScript, so a failure aborts with the engine's message.
        ExecScript(db, "ANALYZE");
        // The finished database is a WAL one: reports read it while another session writes.
        db.Exec("PRAGMA journal_mode=WAL");
    } catch (...) {
        // The connection is closed before rethrowing, and the temporary file is not committed.
        connection.reset();
        throw;
    }
    // Closed before the move, so the engine has let go of the temporary file when it is moved.
    connection.reset();
    // Removes any WAL sidecar files of an earlier database at the target path, ignoring errors, so
    // they are not read together with the new file.
    fs::remove(path + "-wal", ec);
    fs::remove(path + "-shm", ec);
    try {
        // Commit moves the temporary file onto path. Failures name the target.
        file->Commit();
    } catch (const rtl::Exception& e) {
        throw rtl::Exception("Não foi possível gravar a base " + path + ": " + e.what());
    }
    return stats;
}

}  // namespace erpdb
