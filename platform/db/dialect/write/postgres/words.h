// The token shapes every part of the server writer writes (a parenthesis, a CAST, a call with its
// arguments, NULLIF of an empty text) and its refusal of what it does not carry, in one place.
#pragma once

#include <string>
#include <vector>

#include "platform/db/dialect/nodes.h"
#include "platform/db/errors.h"

namespace db::dialect::write::postgres {

using detail::Toks;

[[noreturn]] inline void Refuse(const std::string& what) {
    throw DatabaseError("ORA-03001: unimplemented feature: " + what + " no servidor de banco de dados", 3001);
}

inline Toks Paren(Toks inner) {
    Toks t{Op("(")};
    Append(t, inner);
    t.push_back(Op(")"));
    return t;
}

inline Toks CastTo(Toks inner, const char* type) {
    Toks t{Id("CAST"), Tk(TokKind::Op, "(", false)};
    Append(t, inner);
    Append(t, {Id("AS"), Id(type), Op(")")});
    return t;
}

inline Toks Join(const std::vector<Toks>& parts, const char* sep = ",") {
    Toks t;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) t.push_back(Op(sep));
        Append(t, parts[i]);
    }
    return t;
}

inline Toks Fn(const char* fn, const std::vector<Toks>& args) { return Wrap(fn, Join(args)); }

// A text result that comes out empty is NULL, as every Oracle text is.
inline Toks NullIfEmpty(Toks t) { return Fn("NULLIF", {std::move(t), {Str("")}}); }

}  // namespace db::dialect::write::postgres
