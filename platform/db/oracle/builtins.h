// What the families of Oracle built-ins share: reading a call's values as Oracle reads them (text,
// number, date under the session's NLS settings), answering with '' as NULL, the failure a body
// throws, and the installers of each family on a new connection's engine.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/connection_impl.h"
#include "platform/db/engine_functions.h"
#include "platform/rtl/datetime.h"

namespace db::oracle {

// The connection a built-in runs on: the data every built-in is registered with.
inline Connection& Conn(Call& call) { return *static_cast<Connection*>(call.data); }
inline const NlsSettings& Nls(Call& call) { return ConnectionAccess::Of(Conn(call)).nls; }

inline bool IsNull(const Value& v) { return v.kind == StorageKind::Null; }
inline bool IsNumber(const Value& v) { return v.IsNumber(); }
inline std::string RawText(const Value& v) { return v.AsText(); }

// An Oracle error a body raises: the engine fails the statement with its text.
struct Failure : std::runtime_error {
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr const char* kInvalidNumber = "ORA-01722: invalid number";

// A value as Oracle writes it in text.
std::string Text(Call& call, const Value& v);
// A value as a number; a text that is none is ORA-01722.
double Number(Call& call, const Value& v);
// A value as a date: the engine's day number, or a text read by the mask (ORA-01861 when it does
// not match). DateValue gives it as a TDateTime, to take apart; DayNumber on the engine's own
// continuous scale, to count with.
rtl::TDateTime DateValue(Call& call, const Value& v, const std::string& mask);
double DayNumber(Call& call, const Value& v, const std::string& mask);
void ResultDate(Call& call, rtl::TDateTime d);  // a TDateTime answered as the engine's day number
void ResultText(Call& call, const std::string& s);  // '' is NULL
void ResultNumber(Call& call, double d);            // whole numbers as integers

// UTF-8 code points of a text.
std::vector<std::string> Chars(const std::string& s);

// Dates: the range a DATE holds (ORA-01841 outside it), an engine day number held to whole
// seconds as a DATE holds them, and TRUNC and ROUND of a date by a format.
double InDateRange(double dayNumber);
double WholeSeconds(double dayNumber);
rtl::TDateTime TruncDate(rtl::TDateTime d, const std::string& format);
rtl::TDateTime RoundDate(rtl::TDateTime d, const std::string& format);

// A scalar built-in by its engine name and arity (-1: any number).
struct Builtin {
    const char* name;
    int args;
    ScalarBody body;
    bool deterministic;
};
void InstallAll(Engine& engine, Connection& c, const Builtin* first, const Builtin* last);

// The families, each installing its own functions.
void InstallNlsBuiltins(Engine& engine, Connection& c);
void InstallDecimalBuiltins(Engine& engine, Connection& c);
void InstallDateBuiltins(Engine& engine, Connection& c);
void InstallTextBuiltins(Engine& engine, Connection& c);
void InstallRegexpBuiltins(Engine& engine, Connection& c);
void InstallAggregateBuiltins(Engine& engine, Connection& c);

}  // namespace db::oracle
