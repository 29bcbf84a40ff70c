// Long reads tell how far they are: a statement's fetch reports the rows read so far, every
// kFetchProgressRows rows, to the hook of the long work under way (the window layer keeps its
// windows painted there and offers Cancel). While the engine works between two rows, or before
// the first (a big sort: then rowsRead is 0), it reports now and then too. A hook that throws
// ends the read: the statement is reset, no rows are kept and the exception reaches the caller
// of the fetch.
#pragma once

#include <cstdint>
#include <functional>

namespace db {

inline constexpr int64_t kFetchProgressRows = 4096;

using FetchProgressHook = std::function<void(int64_t rowsRead)>;

// Installs the hook (empty: none) and returns the one it replaces, so that a caller restores it.
FetchProgressHook SetFetchProgressHook(FetchProgressHook hook);

}  // namespace db
