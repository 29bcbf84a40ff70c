// TF_Print_Form5's preview and export routines: a query's rows into an XLSX workbook (field types
// decide the cell kinds), a report into a PDF file, and opening a finished workbook with the
// desktop's application. Files are written beside their target (owner only), read back and renamed
// over it when complete.
#include <libxml/parser.h>
#include <minizip/unzip.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "frame/forms/preview.h"
#include "frame/forms/print_form5.h"
#include "frame/forms/relatorio_exportar.h"
#include "platform/db/query.h"
#include "platform/report/devices.h"
#include "platform/report/report.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/temp_file.h"
#include "platform/ui/application.h"
#include "platform/ui/services.h"

namespace {

std::string Header(db::Field& f) { return f.DisplayLabel.empty() ? f.FieldName() : f.DisplayLabel; }

// One workbook written into the file beside its target. The library keeps each part in a
// temporary file until the workbook is closed and does not check those writes: its temporary
// folder is the system's, and the finished file is read back (CheckWorkbook) before it is used.
class Workbook {
public:
    explicit Workbook(rtl::FileBeside& file) : tmpdir_(rtl::TempFolder()) {
        // The library opens the file by name; the descriptor's name reaches the file created for it,
        // never one put in its place since.
        std::string name = "/proc/self/fd/" + std::to_string(file.Fd());
        if (::access(name.c_str(), W_OK) != 0) name = file.TempPath();
        lxw_workbook_options options{};
        options.tmpdir = tmpdir_.data();
        wb_ = workbook_new_opt(name.c_str(), &options);
        if (!wb_) throw rtl::Exception("Não foi possível criar o arquivo " + file.Target());
    }
    ~Workbook() {
        if (wb_) workbook_close(wb_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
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
    std::string tmpdir_;
    lxw_workbook* wb_ = nullptr;
    std::map<std::string, lxw_format*> formats_;
};

// A part the library cut short: when the temporary folder has no more room than the part's size, it
// filled up while the part was written there (the library has removed its files since), and the
// error names the folder and the reason rather than the part.
void CheckTempRoom(uint64_t partSize) {
    const std::string folder = rtl::TempFolder();
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return;
    const uint64_t room = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    constexpr uint64_t kSlack = 1 << 20;  // the stream's buffer and the blocks of the other parts
    if (room <= partSize + kSlack) rtl::TempFolderError("gravar os arquivos temporários da planilha", folder, ENOSPC);
}

// Reads every part of the finished workbook back: each must unpack with its checksum, each XML part
// must be well-formed (a part cut short never is) and the first sheet must be there. Raises naming
// what is wrong.
void CheckWorkbook(const std::string& path, const std::string& shown) {
    unzFile z = unzOpen64(path.c_str());
    if (!z) throw rtl::Exception("A planilha gravada em \"" + shown + "\" não pode ser lida de volta");
    std::unique_ptr<void, int (*)(unzFile)> closer(z, unzClose);
    bool sheet = false;
    std::vector<char> buf(1 << 16);
    for (int rc = unzGoToFirstFile(z); rc == UNZ_OK; rc = unzGoToNextFile(z)) {
        char name[512];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(z) != UNZ_OK)
            throw rtl::Exception("A planilha gravada em \"" + shown + "\" está incompleta");
        const std::string part = name;
        const bool xml = part.size() > 4 && (part.compare(part.size() - 4, 4, ".xml") == 0 || part.compare(part.size() - 5, 5, ".rels") == 0);
        xmlSAXHandler sax{};  // nothing is built: only whether the part is well-formed
        sax.initialized = XML_SAX2_MAGIC;
        std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(
            xml ? xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr) : nullptr, xmlFreeParserCtxt);
        if (ctxt) xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        bool bad = xml && !ctxt;
        int n = 0;
        while (!bad && (n = unzReadCurrentFile(z, buf.data(), static_cast<unsigned>(buf.size()))) > 0)
            if (ctxt && xmlParseChunk(ctxt.get(), buf.data(), n, 0) != 0) bad = true;
        if (!bad && ctxt && (xmlParseChunk(ctxt.get(), nullptr, 0, 1) != 0 || !ctxt->wellFormed)) bad = true;
        // The checksum is compared when the part is closed.
        if (unzCloseCurrentFile(z) != UNZ_OK || bad || n < 0) {
            CheckTempRoom(info.uncompressed_size);
            throw rtl::Exception("A planilha gravada em \"" + shown + "\" está incompleta (" + part + ")");
        }
        sheet = sheet || part == "xl/worksheets/sheet1.xml";
    }
    if (!sheet) throw rtl::Exception("A planilha gravada em \"" + shown + "\" está incompleta (sem a planilha)");
}

// A whole number of more than 15 digits loses its last ones as a spreadsheet number: it goes as text.
bool TooWideForNumber(const std::string& text) {
    size_t digits = 0, i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        ++digits;
    }
    return digits > 15;
}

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
        rtl::FileBeside file(caminho);
        {
            Workbook wb(file);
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
                        case db::FieldType::LargeInt: {
                            // A 64-bit integer (an invoice number) is a number while a spreadsheet
                            // number holds all its digits (15), else its digits as text.
                            const std::string digits = std::to_string(f.AsLargeInt());
                            if (TooWideForNumber(digits)) Check(worksheet_write_string(ws, row, col, digits.c_str(), nullptr));
                            else Check(worksheet_write_number(ws, row, col, f.AsFloat(), nullptr));
                            break;
                        }
                        case db::FieldType::Float:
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
        }
        file.Sync();
        CheckWorkbook(file.TempPath(), caminho);
        file.Commit();
    } catch (const std::exception& e) {
        // The cause on a line of its own: a full folder or a lost file is the user's to mend.
        ui::MessageDlg("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.\n" +
                           std::string(e.what()),
                       ui::MsgKind::Information);
        return;
    }
    if (ui::MessageDlg("Exportação concluída! \nDeseja visualizar a planilha?", ui::MsgKind::Confirmation, ui::mbYes | ui::mbNo,
                       ".:: Processo Concluído ::.") == ui::mrYes)
        AbrePlanilha(caminho, "");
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
    rtl::FileBeside file(caminho);
    {
        Workbook wb(file);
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
                double num = 0;
                rtl::TDateTime date = 0;
                auto row = static_cast<lxw_row_t>(r);
                auto col = static_cast<lxw_col_t>(i);
                // The text decides the cell: a number (unless a whole number too wide for one), else a date, else text.
                if (!TooWideForNumber(text) && rtl::TryStrToFloat(text, num)) Check(worksheet_write_number(ws, row, col, num, nullptr));
                else if (rtl::TryStrToDateTime(text, date)) WriteDate(wb, ws, r, i, date);
                else Check(worksheet_write_string(ws, row, col, text.c_str(), nullptr));
            }
        }
        wb.Close();
    }
    file.Sync();
    CheckWorkbook(file.TempPath(), caminho);
    file.Commit();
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
