// The preview window of single-form reports such as bank slips: it shows the prepared pages
// zoomed to fit the window, saves them as a PDF file (the proposed type) or prints them.
#pragma once

#include "platform/report/SlipPreview_members.h"
#include "platform/report/viewer.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

namespace report {

class Report;

class SlipPreview : public ui::Form, public SlipPreview_Members {
public:
    explicit SlipPreview(ui::Component* owner);
    const char* ClassName() const override { return "TQRPreview"; }
    Viewer viewer;
};

// Prepares the report, shows it modally captioned with its title, and returns when it closes.
// The page is fitted to the window unless fitPage is false (the viewer's default zoom then).
void ShowSlipPreview(Report& r, bool fitPage = true);

}  // namespace report
