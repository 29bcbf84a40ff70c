// A writer process for the host tests' interrupts, for the two writers no report of the host
// reaches: `writer_run xlsx FILE ROWS` exports a query of ROWS rows as TF_Print_Form5 does, and
// `writer_run remessa FILE SLIPS` writes a bank's remittance of SLIPS slips. Installs the interrupt
// cleanup as erphost does; an error goes to stderr with exit 1.
#include <cstdlib>
#include <iostream>
#include <string>

#include "boleto/gbcobranca.h"
#include "boleto/registro.h"
#include "frame/forms/print_form5.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/temp_file.h"
#include "platform/ui/application.h"
#include "platform/ui/script.h"

namespace {

void Xlsx(const std::string& path, int rows) {
    auto conn = db::Connection::Open(":memory:");
    conn->Execute("CREATE TABLE itens(codigo INTEGER, descricao VARCHAR(40), valor FLOAT, emissao DATE)");
    conn->Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
                  ") INSERT INTO itens SELECT i, 'Item ' || i, i * 1.25, 46000 + i % 365 FROM n");
    db::Query q(conn.get());
    q.SQL().SetText("SELECT * FROM itens ORDER BY codigo");
    q.Open();
    // The question after a finished export: the workbook is not opened.
    ui::ScriptedUser user("answer no\n");
    user.Attach();
    ui::Owned<TF_Print_Form5> form(ui::CreateForm<TF_Print_Form5>(nullptr));
    form->exportar_excel2(q, path);
    if (!user.Finished()) throw rtl::Exception("a exportação não terminou");
}

void Remessa(const std::string& path, int slips) {
    boleto::RegisterAll();
    {
        boleto::TgbCobranca c;
        c.NomeArquivo = path;
        c.NumeroArquivo = 42;
        c.DataArquivo = rtl::EncodeDate(2024, 4, 2);
        c.LayoutArquivo = boleto::laCNAB400;
        for (int i = 0; i < slips; ++i) {
            boleto::TgbTitulo t;
            auto& conta = t.Cedente().ContaBancaria();
            conta.Banco().SetCodigo("341");
            conta.CodigoAgencia = "1234";
            conta.NumeroConta = "67890";
            conta.DigitoConta = "1";
            t.Cedente().Nome = "São João Ltda";
            t.Cedente().TipoInscricao = boleto::tiPessoaJuridica;
            t.Cedente().NumeroCPFCGC = "12345678000195";
            t.Sacado().Nome = "Maria Conceição";
            t.Sacado().TipoInscricao = boleto::tiPessoaFisica;
            t.Sacado().NumeroCPFCGC = "12345678909";
            t.Carteira = "109";
            t.NossoNumero = std::to_string(10000000 + i);
            t.SeuNumero = "SN" + std::to_string(i + 1);
            t.NumeroDocumento = "DOC-" + std::to_string(i + 1);
            t.DataDocumento = rtl::EncodeDate(2024, 4, 1);
            t.DataVencimento = rtl::EncodeDate(2024, 5, 10);
            t.ValorDocumento.scaled = 12345600 + i;
            c.Titulos().Add(t);
        }
        if (!c.GerarRemessa()) throw rtl::Exception("o banco não gerou a remessa");
    }
    boleto::UnregisterAll();
}

}  // namespace

int main(int argc, char** argv) {
    rtl::InstallInterruptCleanup();
    if (argc != 4) {
        std::cerr << "uso: writer_run xlsx|remessa ARQUIVO QUANTIDADE\n";
        return 2;
    }
    const std::string kind = argv[1], path = argv[2];
    const int count = std::atoi(argv[3]);
    try {
        if (kind == "xlsx") Xlsx(path, count);
        else if (kind == "remessa") Remessa(path, count);
        else throw rtl::Exception("tipo desconhecido: " + kind);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
