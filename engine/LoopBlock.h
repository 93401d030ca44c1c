#pragma once
// What the loop blocks (@ROWS, @FOR, @COLS) share: their record on the request's loop stack, the choice
// of the counter's walk, the pushing of the page so far and the loop-control flags after each pass.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/EngineRequestContext.h"

class CTagIterator;

// The array variable of the last search's rows.
inline constexpr char kResultSetName[] = "resultSet";

// The innermost loop record that walks an array (a @FOR counter is passed over); null when none does.
LoopRecord* InnermostArrayRecord(TEngineRequestContext& request);

// @NUMROWS and @NUMCOLS: the size (rows or columns, by the getter) of the array the ARRAY attribute names
// (nothing when that is no array), else of "resultSet", else of the innermost loop's array, else 0.
void WriteArraySize(CText& output, const CTagIterator& tag, TEngineRequestContext& request,
                    uint32_t (Array::*size)() const);

enum class CellLookup { Found, OutOfRange, NoSearch, NoResultSet };

// The cell of column in the current row of the innermost loop over an array; with no such loop, the
// cell of row 1 of "resultSet", but only while the request has a current search.
CellLookup CurrentRowCell(TEngineRequestContext& request, int64_t column, CText& out);
// The cell of column in the current row of the innermost loop over an array, as it stands in the array
// (empty when the column is out of range); false when no such loop is under way.
bool LoopRowCell(TEngineRequestContext& request, int64_t column, std::string_view& cell);

// A loop record on the request's stack for as long as it lives.
class LoopRecordScope {
  public:
    LoopRecordScope(TEngineRequestContext& request, std::unique_ptr<Variable> array);
    ~LoopRecordScope();
    LoopRecordScope(const LoopRecordScope&) = delete;
    LoopRecordScope& operator=(const LoopRecordScope&) = delete;
    LoopRecord& Record() { return record_; }

  private:
    TEngineRequestContext& request_;
    LoopRecord record_;
};

// The in-loop state while a loop's passes run. The enclosing loop's state comes back afterwards, so a
// @BREAK after a nested loop still ends the outer one.
class InLoopScope {
  public:
    explicit InLoopScope(TEngineRequestContext& request);
    ~InLoopScope();
    InLoopScope(const InLoopScope&) = delete;
    InLoopScope& operator=(const InLoopScope&) = delete;

  private:
    TEngineRequestContext& request_;
    bool outer_;
};

// The counter values of START, STOP and STEP: up by a positive step, down by a negative one, one value
// when START equals STOP, none when the step points away from STOP or is 0.
struct CountedWalk {
    CountedWalk(const CText& start, const CText& stop, const CText& step);
    bool Holds(int64_t counter) const { return runs && (ascending ? counter <= stop : counter >= stop); }
    // Moves the counter by the step; false when it would leave the 64-bit range.
    bool Advance(int64_t& counter) const { return !__builtin_add_overflow(counter, step, &counter); }

    int64_t start;
    int64_t stop;
    int64_t step;
    bool runs = true;
    bool ascending = true;
};

// Every pushInterval passes: sends the results text, the source text before the loop's tag and the
// output so far to the browser and drops them. pushInterval 0 never pushes.
class PagePusher {
  public:
    explicit PagePusher(uint32_t pushInterval) : interval_(pushInterval), countdown_(pushInterval) {}
    void AfterPass(CTagIterator& tag, CText& output, TEngineRequestContext& request);

  private:
    uint32_t interval_;
    uint32_t countdown_;
};

// The passes of a loop over its body: the body's parsed form is found once, and each pass expands the body
// in place (a tag that cuts it ends that pass there) straight onto the loop's output.
class LoopPasses {
  public:
    LoopPasses(TEngineRequestContext& request, const CText& body)
        : request_(request), body_(body), parsed_(request.ParsedFormOfText(body)) {}
    void Expand(uint8_t htmlEncode, int32_t bodyText, uint8_t sqlEncode, CText& output) {
        request_.ExpandParsedPass(body_, parsed_, htmlEncode, bodyText, sqlEncode, output);
    }

  private:
    TEngineRequestContext& request_;
    const CText& body_;
    const std::shared_ptr<const ParsedText> parsed_;
};

// The loop-control flags after a pass: true when the loop ends (exit, or the request's work stopped, which
// also cut the source after the block, or break); break and continue are cleared.
bool LoopEndsAfterPass(CTagIterator& tag, TEngineRequestContext& request);
