// The preview's screen device: page moves, zoom and scroll geometry at 96 dpi.
#include "platform/report/viewer.h"

#include <cmath>

#include "platform/report/devices.h"
#include "platform/report/report.h"
#include "platform/rtl/exception.h"

namespace report {

namespace {
constexpr double kPxPerMm = 96.0 / 25.4;
}

Viewer::Viewer() = default;
Viewer::~Viewer() = default;

void Viewer::SetReport(Report* r) {
    report_ = r;
    doc_.reset();
    page_ = 0;
}

void Viewer::PrintToDevices() {
    if (!report_) throw rtl::Exception("Nenhum relatório associado à visualização");
    SetStatus(texts_.generating);
    report_->Prepare();
    doc_ = report_->TakePrepared();
    page_ = 0;
    GotoPage(1);
}

int Viewer::PageCount() const { return doc_ ? static_cast<int>(doc_->pages.size()) : 0; }

void Viewer::GotoPage(int n) {
    int count = PageCount();
    if (count == 0) return;
    n = std::clamp(n, 1, count);
    bool changed = n != page_;
    page_ = n;
    Layout();
    if (changed && OnPageChange) OnPageChange();
    SetStatus(PageStatus());
}

std::string Viewer::PageStatus() const {
    std::string out;
    const std::string& t = texts_.page;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t.compare(i, 3, "{0}") == 0) { out += std::to_string(page_); i += 2; }
        else if (t.compare(i, 3, "{1}") == 0) { out += std::to_string(PageCount()); i += 2; }
        else out += t[i];
    }
    return out;
}

void Viewer::SetStatusTexts(StatusTexts texts) {
    texts_ = std::move(texts);
    if (page_ > 0 && PageCount() > 0) SetStatus(PageStatus());
}

void Viewer::GotoPage(double n) {
    int count = PageCount();
    if (count == 0) return;
    GotoPage(!(n >= 1) ? 1 : n >= static_cast<double>(count) ? count : static_cast<int>(n));
}

void Viewer::SetZoomSetting(ZoomSetting z) {
    zoom_ = z;
    Layout();
}

void Viewer::SetZoomPercentage(int percent) {
    zoom_ = ZoomSetting::Percentage;
    percent_ = std::max(1, percent);
    Layout();
}

int Viewer::ZoomPercentage() const {
    const Page* p = doc_ && page_ > 0 ? &doc_->pages[static_cast<size_t>(page_ - 1)] : nullptr;
    double w = (p ? p->width : 210) * kPxPerMm, h = (p ? p->height : 297) * kPxPerMm;
    switch (zoom_) {
        case ZoomSetting::PageWidth:
            return std::max(1, static_cast<int>(std::floor((clientWidth - 2.0 * deadSpace) / w * 100)));
        case ZoomSetting::WholePage:
            return std::max(1, static_cast<int>(std::floor(
                                   std::min((clientWidth - 2.0 * deadSpace) / w, (clientHeight - 2.0 * deadSpace) / h) * 100)));
        case ZoomSetting::Percentage:
            return percent_;
    }
    return 100;
}

void Viewer::Layout() {
    const Page* p = doc_ && page_ > 0 ? &doc_->pages[static_cast<size_t>(page_ - 1)] : nullptr;
    double k = ZoomPercentage() / 100.0 * kPxPerMm;
    vert.range = static_cast<int>(std::lround((p ? p->height : 297) * k)) + 2 * deadSpace;
    horz.range = static_cast<int>(std::lround((p ? p->width : 210) * k)) + 2 * deadSpace;
    SetVertPosition(vert.position);
    SetHorzPosition(horz.position);
}

void Viewer::SetVertPosition(int pos) { vert.position = std::clamp(pos, 0, VertMax()); }
void Viewer::SetHorzPosition(int pos) { horz.position = std::clamp(pos, 0, HorzMax()); }

void Viewer::SetStatus(const std::string& s) {
    if (s == status_) return;
    status_ = s;
    if (OnStatusChange) OnStatusChange();
}

void Viewer::Print() {
    if (!report_) return;
    DeviceType keep = report_->settings.device;
    report_->settings.device = DeviceType::Printer;
    try {
        report_->Print();
    } catch (...) {
        report_->settings.device = keep;
        throw;
    }
    report_->settings.device = keep;
}

void Viewer::SaveCurrentPagePng(const std::string& path) const {
    if (!doc_ || page_ < 1) throw rtl::Exception("Nenhuma página para gravar");
    WritePng(*doc_, page_ - 1, path, 96, ZoomPercentage() / 100.0);
}

}  // namespace report
