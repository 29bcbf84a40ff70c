// The PDF page writer: a page's items as PDF content operators of our own PDF file, texts as glyph
// runs of the file's font subsets placed as the painter places them, so text stays text.
#pragma once

#include "platform/report/display_list.h"

namespace report {

class PdfFile;
struct Painter;

// Writes page `p` of `doc` into the page `pdf` has begun, with the fonts and layouts of `painter`.
void WritePdfPage(PdfFile& pdf, Painter& painter, const Document& doc, const Page& p);

}  // namespace report
