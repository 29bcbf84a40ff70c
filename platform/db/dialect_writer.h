// The writer of the dialect's tree: a typed expression as the engine's text, with Oracle's implicit
// conversions made explicit, and the binds that the text reads as text given positions of their own.
#pragma once

#include <string>
#include <vector>

#include "platform/db/dialect_nodes.h"

namespace db::dialect::tree {

// Binds that the text being written reads as text (see Output::textBinds); null: none are split.
struct TextBinds {
    int paramCount = 0;
    std::vector<int>* list = nullptr;
};
inline thread_local TextBinds g_textBinds;

// A bind in a place that reads text: a position of its own, bound to a date's NLS text.
bool TextBind(const Node& n, Toks& out);
// A value Oracle reads as a number here: text and binds of unknown type convert by the NLS settings.
Toks AsNumber(const Node& n);
Toks AsDate(const Node& n);
// A value Oracle reads as text where the engine would not: dates and numbers by their NLS text.
Toks AsText(const Node& n);
// For the text built-ins, which write numbers by the NLS settings themselves.
Toks DateText(const Node& n);
Toks ToType(const Node& n, Ty t);
// Two values that meet in a comparison: text (or an untyped bind) takes the other one's type.
void Meet(const Node& a, const Node& b, Toks& ea, Toks& eb);
// The type a list of values meets at: the first number or date among them.
Ty MeetingType(const std::vector<const Node*>& nodes);
// A node as the engine's text.
Toks Emit(const Node& n);
// A written value fitted to its column's declared size, scale and type; a date written into a
// text column is its NLS text.
Toks Fit(const Node& n, const std::string& decl, const std::string& column);

}  // namespace db::dialect::tree
