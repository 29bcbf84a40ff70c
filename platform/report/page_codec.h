// A page as bytes for the temporary files that keep pages out of memory (the print's spool, the
// preview's page store): field by field, column after column, so that no padding byte reaches a
// file and the columns of like values pack well; read back exactly as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/report/display_list.h"

namespace report {

// A text item that shows the page count ("N", or "Página n de N"), filled once the count is known.
struct CountItem {
    uint32_t item = 0;
    bool pageSetDesc = false;
};
void FillPageCount(Page& p, const CountItem& c, int pageNumber, int pageCount);

// Appends the page and its count items to `out`.
void EncodePage(std::string& out, const Page& page, const std::vector<CountItem>& counts);
// Reads what EncodePage wrote into `page` and `counts` (their buffers reused); raises on bytes that
// are not a whole page.
void DecodePage(std::string_view in, Page& page, std::vector<CountItem>& counts);

// Encoded pages go to their file in pieces of about this size: few write calls, little memory.
constexpr size_t kPageWriteBytes = size_t{1} << 20;

}  // namespace report
