// The parameters a statement's text numbers ($N) but never reads: a statement run in several engine
// statements (a MERGE's steps) binds all its values to each, and the server cannot type one that a
// step does not read, so such a one is declared text.
#pragma once

#include <string>
#include <vector>

namespace db::postgres {

// The types to prepare `sql` with: empty when every $1..$max is read, else one per parameter, text
// (25) for those the text never reads and 0 (the server's choice) for the rest.
std::vector<unsigned> UnreadParamTypes(const std::string& sql);

}  // namespace db::postgres
