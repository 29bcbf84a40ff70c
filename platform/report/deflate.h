// The fast deflate of the report's files: PDF page streams (with the zlib header) and the pages a
// preview packs into its temporary file (raw). The level's tables are kept per thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace report {

// Packs `in` into `out` (replaced) at the fast level; bytes that do not pack are stored, so they
// grow by the blocks' headers only.
void Deflate(std::string_view in, std::string& out, bool zlibHeader);
// Unpacks raw deflate `in` into `out` (replaced), which must come to exactly `size` bytes; raises
// otherwise.
void Inflate(std::string_view in, size_t size, std::string& out);

}  // namespace report
