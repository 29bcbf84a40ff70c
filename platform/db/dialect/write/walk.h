// The walk both engines' writers share: an expression, a query block and a whole query visited in
// one order, with Oracle's implicit conversions placed wherever text meets a number or a date. Each
// engine's writer derives from it and says only what its engine writes differently: the conversions
// themselves, arithmetic, concatenation, functions, casts and the few words that are its own.
#pragma once

#include <string>
#include <vector>

#include "platform/db/dialect/write/writer.h"

namespace db::dialect::write {

class WriterWalk : public Writer {
public:
    Toks Value(const Node& n) const override { return Emit(n); }
    Toks Select(const SelectBlock& block) const override;
    Toks Query(const QueryTree& query) const override;
    Toks Text(const Pieces& pieces) const override;

protected:
    Toks Emit(const Node& n) const;
    // Oracle's reading of a value as a number, a date or a text, in the engine's words.
    virtual Toks AsNumber(const Node& n) const = 0;
    virtual Toks AsDate(const Node& n) const = 0;
    virtual Toks AsText(const Node& n) const = 0;
    Toks ToType(const Node& n, Ty t) const;
    // Two values that meet in a comparison: text (or an untyped bind) takes the other one's type.
    void Meet(const Node& a, const Node& b, Toks& ea, Toks& eb) const;
    // The type a list of values meets at: the first number or date among them.
    static Ty MeetingType(const std::vector<const Node*>& nodes);

    // A value that takes the type of the one it meets.
    virtual bool Loose(const Node& x) const;
    // Two values that met with no type on either side.
    virtual void MeetUntyped(const Node&, const Node&, Toks&, Toks&) const {}
    // The type that values of no known type meet at in IN, BETWEEN, CASE x WHEN and DECODE.
    virtual Ty UntypedMeeting() const { return Ty::Unknown; }
    virtual Toks BindValue(const Node& n) const { return n.toks; }
    virtual Toks ScalarSubquery(const Node& n) const;
    // The engine's words for true and false, as a comparison with every row of a query gives them.
    virtual Token Truth(bool value) const = 0;
    // Arithmetic: a date and a number of days (subtracted where `minus`), two dates' distance in
    // days, or two numbers.
    Toks Arith(const Node& n) const;
    virtual Toks DateAdd(const Node& date, const Node& days, bool minus) const = 0;
    virtual Toks DateDiff(const Node& a, const Node& b) const = 0;
    virtual Toks NumberArith(const Node& n) const = 0;
    virtual Toks Concat(const Node& n) const = 0;
    // The value that IS [NOT] NULL tests.
    virtual Toks Tested(const Node& n) const { return Emit(n); }
    // What a LIKE without ESCAPE adds.
    virtual Toks NoEscape() const { return {}; }
    // A CASE the engine writes its own way; empty: the walk writes it.
    virtual Toks OwnCase(const Node&) const { return {}; }
    // A result of CASE, where the CASE has the type `ty`.
    virtual Toks CaseResult(const Node& n, Ty) const { return Emit(n); }
    // The comparison under which DECODE's NULL matches a NULL.
    virtual Toks NullSafeEqual() const = 0;
    virtual Toks Extract(const Node& n) const = 0;
    virtual Toks Cast(const Node& n) const = 0;
    virtual Toks Call(const Node& n) const = 0;
    // A number in GROUP BY, a constant and not a column's position.
    virtual Toks GroupConstant(const Toks& number) const = 0;
    // Whether the values after these words are the arguments of an ERP table function read in FROM
    // (`was`: the values before them were), and such an argument as the engine passes it.
    virtual bool RoutineArguments(const Toks&, bool) const { return false; }
    virtual Toks RoutineArgument(const Node& n) const { return Emit(n); }
    // A key of the block's ORDER BY.
    virtual Toks OrderKey(const Node& n, const SelectBlock&) const { return Emit(n); }
    // FOR UPDATE as the engine takes it: nothing where the engine locks at the first write instead.
    virtual Toks RowLock(SelectBlock::RowLock) const { return {}; }
    // CAST(value AS type), the type as written.
    static Toks CastAs(Toks value, const Toks& type);
    // A bind in a place that reads text: a position of its own, bound to a date's NLS text (false:
    // the statement splits no binds, as inside a block).
    static bool TextBind(const Node& n, Toks& out);

private:
    void LiftInner(Node& n, Toks& inner, int& count, bool insideAggregate) const;
};

}  // namespace db::dialect::write
