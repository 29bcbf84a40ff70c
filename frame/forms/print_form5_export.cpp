// TF_Print_Form5's preview and export routines: a query's rows into an XLSX workbook (field types
// decide the cell kinds), a report into a PDF file, and opening a finished workbook with the
// desktop's application. Files are written under a temporary name and renamed when complete.
#include <xlsxwriter.h>

#include <filesystem>
#include <map>

#include "frame/forms/preview.h"
#include "frame/forms/print_form5.h"
#include "frame/forms/relatorio_exportar.h"
#include "platform/db/query.h"
#include "platform/report/devices.h"
#include "platform/report/report.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/services.h"

namespace {

std::string Header(db::Field& f) { return f.DisplayLabel.empty() ? f.FieldName() : f.DisplayLabel; }

// One workbook written to a temporary file; raises with libxlsxwriter's reason.
class Workbook {
public:
    explicit Workbook(const std::string& path) : wb_(workbook_new(path.c_str())) {
        if (!wb_) throw rtl::Exception("Não foi possível criar o arquivo " + path);
    }
    ~Workbook() {
        if (wb_) workbook_close(wb_);
    }
    lxw_worksheet* Sheet(const std::string& name) {
        lxw_worksheet* ws = workbook_add_worksheet(wb_, name.empty() ? nullptr : name.c_str());
        if (!ws) throw rtl::Exception("Não foi possível criar a planilha " + name);
        return ws;
    }
    lxw_format* Format(const char* numFormat) {
        auto it = formats_.find(numFormat);
        if (it != formats_.end()) return it->second;
        lxw_format* f = workbook_add_format(wb_);
        format_set_num_format(f, numFormat);
        return formats_[numFormat] = f;
    }
    void Close() {
        lxw_error e = workbook_close(wb_);
        wb_ = nullptr;
        if (e != LXW_NO_ERROR) throw rtl::Exception(std::string("Erro ao gravar a planilha: ") + lxw_strerror(e));
    }

private:
    lxw_workbook* wb_;
    std::map<std::string, lxw_format*> formats_;
};

void Check(lxw_error e) {
    if (e != LXW_NO_ERROR) throw rtl::Exception(std::string("Erro ao gravar a planilha: ") + lxw_strerror(e));
}

void WriteDate(Workbook& wb, lxw_worksheet* ws, int row, int col, rtl::TDateTime v) {
    // Spreadsheet serial dates count days from the same origin as TDateTime.
    const char* fmt = rtl::TimeOf(v) == 0 ? "dd/mm/yyyy" : "dd/mm/yyyy hh:mm:ss";
    Check(worksheet_write_number(ws, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), v, wb.Format(fmt)));
}

}  // namespace

void TF_Print_Form5::Preview(ui::Component*, report::Report& Report) {
    ui::Owned<TF_Preview> p(ui::CreateForm<TF_Preview>(nullptr));
    p->SetOwner(&ui::Application::Instance());
    p->Execute(Report);
}

void TF_Print_Form5::exportar_relatorio(db::Query& Q_Registro, report::Report& ppRelatorio, int NumeroTotalColunas) {
    ui::Owned<TF_RelatorioExportar> f(ui::CreateForm<TF_RelatorioExportar>(nullptr));
    f->Q_Registro = &Q_Registro;
    f->ppRelatorio = &ppRelatorio;
    f->NumeroTotalColunas = NumeroTotalColunas;
    f->ShowModal();
}

void TF_Print_Form5::exportar_excel2(db::Query& Q_Registro, const std::string& caminho) {
    try {
        report::WriteAtomically(caminho, [&](const std::string& tmp) {
            Workbook wb(tmp);
            lxw_worksheet* ws = wb.Sheet("Relatório");
            wb.Sheet("");
            Q_Registro.First();
            for (int c = 0; c < Q_Registro.FieldCount(); ++c)
                Check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), Header(Q_Registro.Fields(c)).c_str(), nullptr));
            int r = 1;
            for (; !Q_Registro.Eof(); Q_Registro.Next(), ++r) {
                for (int c = 0; c < Q_Registro.FieldCount(); ++c) {
                    db::Field& f = Q_Registro.Fields(c);
                    auto row = static_cast<lxw_row_t>(r);
                    auto col = static_cast<lxw_col_t>(c);
                    if (f.IsNull() && f.DataType() != db::FieldType::String) continue;
                    switch (f.DataType()) {
                        // A 64-bit integer (an invoice number) is a float to the database layer: a number.
                        case db::FieldType::Float:
                        case db::FieldType::LargeInt:
                            Check(worksheet_write_number(ws, row, col, f.AsFloat(), nullptr));
                            break;
                        case db::FieldType::Integer:
                            Check(worksheet_write_number(ws, row, col, static_cast<double>(f.AsInteger()), nullptr));
                            break;
                        case db::FieldType::Date: WriteDate(wb, ws, r, c, f.AsDateTime()); break;
                        default: Check(worksheet_write_string(ws, row, col, f.DisplayText().c_str(), nullptr)); break;
                    }
                }
            }
            wb.Close();
        });
        if (ui::MessageDlg("Exportação concluída! \nDeseja visualizar a planilha?", ui::MsgKind::Confirmation,
                           ui::mbYes | ui::mbNo, ".:: Processo Concluído ::.") == ui::mrYes)
            AbrePlanilha(caminho, "");
    } catch (const std::exception&) {
        ui::MessageDlg("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.",
                       ui::MsgKind::Information);
    }
}

void TF_Print_Form5::exportar_pdf(report::Report& ppRelatorio, const std::string& caminho) {
    if (std::filesystem::exists(caminho) &&
        ui::MessageDlg("O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?", ui::MsgKind::Warning,
                       ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    ppRelatorio.settings.device = report::DeviceType::PDFFile;
    ppRelatorio.settings.textFileName = caminho;
    ppRelatorio.settings.showPrintDialog = false;
    ppRelatorio.Print();
    ui::MessageDlg("Relatório exportado com sucesso", ui::MsgKind::Information);
}

void TF_Print_Form5::exportar_excel(db::Query& Q_Registro, const std::string& caminho, int NumeroTotalColunas) {
    if (std::filesystem::exists(caminho) &&
        ui::MessageDlg("O Arquivo informado já existe. \nDeseja sobrescrever o arquivo existente?", ui::MsgKind::Warning,
                       ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    int count = NumeroTotalColunas == 0 ? Q_Registro.FieldCount() : std::min(NumeroTotalColunas, Q_Registro.FieldCount());
    ui::CursorGuard hourglass(ui::crHourGlass);
    report::WriteAtomically(caminho, [&](const std::string& tmp) {
        Workbook wb(tmp);
        lxw_worksheet* ws = wb.Sheet("");
        std::vector<double> widths(static_cast<size_t>(count), 8.43);  // the sheet's standard column width
        auto widen = [&](int i, double w) {
            if (widths[static_cast<size_t>(i)] < w) {
                widths[static_cast<size_t>(i)] = w;
                worksheet_set_column(ws, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i), w, nullptr);
            }
        };
        int r = 1;
        for (Q_Registro.First(); !Q_Registro.Eof(); Q_Registro.Next(), ++r) {
            for (int i = 0; i < count; ++i) {
                db::Field& f = Q_Registro.Fields(i);
                if (r == 1) {
                    std::string h = Header(f);
                    if (widths[static_cast<size_t>(i)] < static_cast<double>(h.size())) widen(i, static_cast<double>(h.size()) + 3);
                    Check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(i), h.c_str(), nullptr));
                }
                if (f.IsNull()) continue;
                std::string text = f.AsString();
                if (widths[static_cast<size_t>(i)] < static_cast<double>(text.size())) widen(i, static_cast<double>(text.size()) + 10);
                // The text decides the cell: a number, else a date, else text.
                double num = 0;
                rtl::TDateTime date = 0;
                auto row = static_cast<lxw_row_t>(r);
                auto col = static_cast<lxw_col_t>(i);
                if (rtl::TryStrToFloat(text, num)) Check(worksheet_write_number(ws, row, col, num, nullptr));
                else if (rtl::TryStrToDateTime(text, date)) WriteDate(wb, ws, r, i, date);
                else Check(worksheet_write_string(ws, row, col, text.c_str(), nullptr));
            }
        }
        wb.Close();
    });
    ui::MessageDlg("Relatório exportado com sucesso", ui::MsgKind::Information);
}

void TF_Print_Form5::AbrePlanilhaExcel(const std::string& arquivo) {
    if (!ui::GetServices().opener->Open(arquivo)) throw rtl::Exception("Não foi possível abrir a planilha");
}

void TF_Print_Form5::AbrePlanilhaOpenOffice(const std::string& arquivo) {
    // The office suite takes a file URL; an absolute path already starts with its separator.
    std::string url = arquivo;
    for (char& c : url)
        if (c == '\\') c = '/';
    url = (url.rfind('/', 0) == 0 ? "file://" : "file:///") + url;
    ui::SpawnOpener suite("soffice");
    if (!suite.Open(url)) throw rtl::Exception("Não foi possível abrir a planilha");
}

void TF_Print_Form5::AbrePlanilha(const std::string& arquivo, const std::string&) {
    try {
        AbrePlanilhaExcel(arquivo);
        return;
    } catch (const std::exception&) {
    }
    try {
        AbrePlanilhaOpenOffice(arquivo);
        return;
    } catch (const std::exception&) {
    }
    ui::MessageDlg("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\nVerifique se algum destes softwares estão instalado!",
                   ui::MsgKind::Warning, ui::mbOK, ".:: Advertência ::.");
}
