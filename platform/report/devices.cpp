// The file devices: PDF files written page by page through the PDF page writer, slips' pages as
// pictures on A4 PDF pages, and the atomic writes every output file goes through.
#include "platform/report/devices.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/report/painter.h"
#include "platform/report/pdf_file.h"
#include "platform/report/pdf_page.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/temp_file.h"

namespace report {

namespace {

// Cairo's stream callback, with the FILE* as its closure. A short fwrite becomes
// CAIRO_STATUS_WRITE_ERROR, which shows up in the surface status that WritePdfStream reads after
// finishing.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    FILE* f = static_cast<FILE*>(closure);
    return std::fwrite(data, 1, length, f) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

std::string CairoError(const std::string& path, cairo_status_t st) {
    return "Erro ao gravar o arquivo \"" + path + "\": " + cairo_status_to_string(st);
}

}  // namespace

// Commit is reached only when the callback returns normally; an exception from the callback skips
// it.
void WriteAtomically(const std::string& path, const std::function<void(const std::string&)>& write) {
    rtl::FileBeside file(path);
    write(file.TempPath());
    file.Commit();
}

void WriteThroughFile(const std::string& path, const std::function<void(FILE*)>& write) {
    rtl::FileBeside file(path);
    write(file.Stream());
    file.Commit();
}

namespace {
// Every page of a document as a picture fitted onto an A4 portrait page of a PDF stream.
void WritePdfStream(const Document& doc, FILE* f, const std::string& shown) {
    // The surface is sized in points: an A4 sheet of 210 × 297 mm.
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(WriteToFile, f, 210 * kPtPerMm, 297 * kPtPerMm);
    cairo_t* cr = cairo_create(s);
    for (const Page& p : doc.pages) {
        // The smaller ratio wins, so the whole page fits. A page of 80 × 200 mm gives min(2.625,
        // 1.485) = 1.485, so its height fills the sheet.
        double k = std::min(210.0 / p.width, 297.0 / p.height);  // fit, keep proportions
        cairo_save(cr);
        cairo_scale(cr, k, k);
        DrawPage(cr, doc, p);
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing flushes the remaining output through WriteToFile, so the status is read only after
    // it and before the surface is destroyed.
    cairo_surface_finish(s);
    cairo_status_t st = cairo_surface_status(s);
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) throw rtl::Exception(CairoError(shown, st));
}
}  // namespace

// A fromPage of zero or less starts at page 1; a toPage of 0 sets no upper bound.
PdfWriter::PdfWriter(const std::string& path, int fromPage, int toPage)
    : own_(std::make_unique<rtl::FileBeside>(path)), file_(own_.get()), from_(fromPage > 0 ? fromPage : 1), to_(toPage) {}

PdfWriter::PdfWriter(rtl::OpenFile& file, int fromPage, int toPage)
    : file_(&file), from_(fromPage > 0 ? fromPage : 1), to_(toPage) {}

// The painter goes before the cairo context it draws on, and the context before its surface.
PdfWriter::~PdfWriter() {
    painter_.reset();
    pdf_.reset();
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

// seen_ counts every page offered, including skipped ones. With from 3 and to 4, pages 1, 2 and 5
// onwards are dropped. The PDF and the measuring surface are made only on the first page kept, so
// a range that keeps nothing leaves pdf_ empty and Finish raises.
void PdfWriter::Take(const Document& doc, const Page& p) {
    ++seen_;
    if (seen_ < from_ || (to_ > 0 && seen_ > to_)) return;
    if (!pdf_) {
        pdf_ = std::make_unique<PdfFile>(file_->Stream(), own_ ? own_->Target() : file_->Shown());
        // The document's title goes into the file's information.
        pdf_->SetTitle(doc.title);
        // Texts are measured and shaped as on a vector surface: unhinted metrics.
        surface_ = cairo_pdf_surface_create_for_stream(nullptr, nullptr, 1, 1);
        cr_ = cairo_create(surface_);
        painter_ = std::make_unique<Painter>(cr_, false);
    }
    // Page sizes are in millimetres; the PDF wants points.
    pdf_->BeginPage(p.width * kPtPerMm, p.height * kPtPerMm);
    WritePdfPage(*pdf_, *painter_, doc, p);
    pdf_->EndPage();
}

// The painter is released before the PDF is finished. A write error that PdfFile recorded is
// passed to the file before the exception goes on. A file of our own is renamed into place; a
// caller's file is only synced.
void PdfWriter::Finish() {
    if (!pdf_) throw rtl::Exception("Relatório sem páginas");
    painter_.reset();
    try {
        pdf_->Finish();
    } catch (const rtl::Exception&) {
        if (int err = pdf_->WriteError()) file_->Fail(err);
        throw;
    }
    pdf_.reset();
    if (own_) own_->Commit();
    else file_->Sync();
}

// An empty document raises before any file is created.
void WritePdf(const Document& doc, const std::string& path, int fromPage, int toPage) {
    if (doc.pages.empty()) throw rtl::Exception("Relatório sem páginas");
    PdfWriter w(path, fromPage, toPage);
    for (const Page& p : doc.pages) w.Take(doc, p);
    w.Finish();
}

void WritePagesOnA4Pdf(const Document& doc, const std::string& path) {
    if (doc.pages.empty()) throw rtl::Exception("Relatório sem páginas");
    WriteThroughFile(path, [&](FILE* f) { WritePdfStream(doc, f, path); });
}

// Nothing is renamed or closed here; shownName only labels the error message.
void WritePagesOnA4Pdf(const Document& doc, std::FILE* f, const std::string& shownName) {
    if (doc.pages.empty()) throw rtl::Exception("Relatório sem páginas");
    WritePdfStream(doc, f, shownName);
}

}  // namespace report
