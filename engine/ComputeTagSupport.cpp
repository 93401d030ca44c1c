/*
 * Reads and expands tag attributes, and builds the arrays that tags give as results. A ResultArray
 * draws a name when constructed, and Create then counts its cells with the request and makes
 * either a private ArrayHeap, when the cells are shown in place, or an array in the local store
 * under that name. Writes and Output follow the same choice, so Create must have returned true
 * before any of them. Work on the store is done under its mutex, while the private array is used
 * without a lock.
 */
#include "engine/ComputeTagSupport.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "datasources/variables/ArrayHeap.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/HandlerConventions.h"
#include "model/TagIterator.h"

// The value is cleared first, so an absent attribute gives false and an empty text. Quotes are
// stripped before the expansion, which leaves alone quotes that the expanded tags bring in.
bool ReadUnquoted(const CTagIterator& tag, const char* name, int32_t position, CText& value,
                  TRequestContext& context, bool bodyText) {
    value.Clear();
    if (!tag.GetAttribute(name, position, value)) return false;
    value.StripQuotes();
    context.ExpandMetaTags(value, -1, 0, 0, bodyText ? 1 : 0, 0);
    return true;
}

// An absent attribute and a text without a leading number both give 0; "12abc" gives 12.
int32_t ReadInteger(const CTagIterator& tag, const char* name, int32_t position, TRequestContext& context) {
    CText value;
    ReadUnquoted(tag, name, position, value, context, false);
    return static_cast<int32_t>(std::strtol(Chars(value), nullptr, 10));
}

// A position outside the array gives the same empty text as an empty cell, so callers that must
// tell them apart have to ask IsInside.
CText CellText(const Array& array, int32_t row, int32_t column) {
    CText text;
    if (array.IsInside(row, column))
        text.Assign(array.GetCellData(row, column), array.GetCellLength(row, column));
    return text;
}

// The lock spans a single cell. The store's answer is handed on as it is; ResultArray::WriteCell
// takes 3 as the failure.
int32_t WriteCell(VariableStore& store, Variable& array, int32_t row, int32_t column, const char* bytes,
                  uint32_t length) {
    store.mutex.Lock();
    const int32_t answer = store.SetArrayCell(&array, row, column, bytes, length);
    store.mutex.Unlock();
    return answer;
}

bool ShownInPlace(const int32_t* bodyText, const TEngineRequestContext& request) {
    return *bodyText != 0 && !request.TakesGeneralPathsOnly();
}

bool ShowCellsInPlace(TEngineRequestContext& request, CTagIterator& tag, uint32_t rows, uint32_t columns,
                      const std::function<std::string_view(uint32_t row, uint32_t column)>& cell,
                      CText& output, uint8_t* htmlEncode) {
    // The name itself is dropped; ResultArray's constructor makes the same call on its way.
    request.MakeTemporaryName();
    // Widened before multiplying: 70000 x 70000 is 4,900,000,000, which 32 bits would wrap. When
    // the count is refused, output is not touched.
    if (!request.CountArrayCells(uint64_t{rows} * columns)) return false;
    request.RenderCells(tag, rows, columns, cell, output, htmlEncode);
    return true;
}

ResultArray::ResultArray(TEngineRequestContext& request, bool shownInPlace)
    : request_(request), shownInPlace_(shownInPlace), name_(request.MakeTemporaryName()) {}

ResultArray::~ResultArray() = default;

// Cells are counted before anything is allocated, for both kinds of array. Of the failures, only
// the store's is reported here.
bool ResultArray::Create(uint32_t rows, uint32_t columns) {
    if (!request_.CountArrayCells(uint64_t{rows} * columns)) return false;
    if (shownInPlace_) {
        array_ =
            std::make_unique<ArrayHeap>(Chars(name_), Chars(request_.GetLocalKey()), nullptr, rows, columns);
        return true;
    }
    VariableStore& store = request_.GetEngineServerState().LocalStore();
    store.mutex.Lock();
    store.GetOrCreateArray(&array_, Chars(name_), Chars(request_.GetLocalKey()), rows, columns);
    store.mutex.Unlock();
    // Get casts without a check, so a variable that is not an Array is dropped here and reported
    // like a failed creation.
    if (dynamic_cast<Array*>(array_.get()) == nullptr) array_.reset();
    if (array_ != nullptr) return true;
    const std::string detail = std::to_string(rows) + " x " + std::to_string(columns);
    request_.ReportError(engine_status::kArrayDimensions, detail.c_str());
    return false;
}

// Valid only after Create has returned true; before that array_ holds nothing to refer to.
Array& ResultArray::Get() const {
    return static_cast<Array&>(*array_);
}

namespace {

// A cell of the source as a view; empty outside.
std::string_view CellView(const Array& source, int32_t row, int32_t column) {
    const char* bytes = source.GetCellData(row, column);
    return bytes != nullptr ? std::string_view(bytes, source.GetCellLength(row, column)) : std::string_view();
}

}  // namespace

// The two targets signal differently: the private array must answer 1, while the store fails only
// with 3. The leading :: is needed to reach the free function, which this member hides.
bool ResultArray::WriteCell(int32_t row, int32_t column, std::string_view cell) {
    if (shownInPlace_)
        return Get().SetCell(row, column, cell.data(), static_cast<uint32_t>(cell.size())) == 1;
    return ::WriteCell(request_.GetEngineServerState().LocalStore(), *array_, row, column, cell.data(),
                       static_cast<uint32_t>(cell.size())) != 3;
}

// A null pointer is stored as an empty cell whatever length says. A failure is reported here, so
// callers need only return.
bool ResultArray::SetCell(int32_t row, int32_t column, const char* bytes, uint32_t length) {
    if (WriteCell(row, column,
                  std::string_view(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0)))
        return true;
    const std::string detail = "row = " + std::to_string(row) + " col = " + std::to_string(column);
    request_.ReportError(engine_status::kSubscriptOutOfRange, detail.c_str());
    return false;
}

bool ResultArray::SetCell(int32_t row, int32_t column, const CText& text) {
    return SetCell(row, column, Chars(text), text.GetCharacterCount());
}

// Copies the columns firstColumn to lastColumn, both included, into the same columns of the
// result. Cells the source lacks are skipped, and unlike SetCell nothing is reported when a write
// fails.
void ResultArray::CopyRow(int32_t row, const Array& source, int32_t sourceRow, int32_t firstColumn,
                          int32_t lastColumn) {
    // The source's cells of the row lie side by side; when the result has room for all of them, they are
    // written as one row, so that the store finds the result once per row rather than once per cell.
    const int32_t last =
        std::min<int64_t>(lastColumn, source.IsInside(sourceRow, 0) ? int64_t{source.GetColumns()} : -1);
    // With lastColumn 5 and a source of 3 columns, last is 3. A source row outside gives -1, so
    // the test fails and the loop at the end finds nothing to copy.
    if (firstColumn >= 0 && firstColumn <= last && Get().IsInside(row, last)) {
        if (shownInPlace_) {
            // In no store, the result takes the source's cells themselves.
            auto& result = static_cast<ArrayHeap&>(Get());
            for (int32_t column = firstColumn; column <= last; ++column)
                result.SetCellRef(row, column, ShareCell(source, sourceRow, column));
            return;
        }
        // The views point into the source's own cells, so the source must stay unchanged until
        // SetArrayRow returns.
        std::vector<std::string_view> cells;
        cells.reserve(static_cast<size_t>(last - firstColumn + 1));
        for (int32_t column = firstColumn; column <= last; ++column)
            cells.push_back(CellView(source, sourceRow, column));
        VariableStore& store = request_.GetEngineServerState().LocalStore();
        store.mutex.Lock();
        store.SetArrayRow(array_.get(), row, firstColumn, cells);
        store.mutex.Unlock();
        return;
    }
    // Reached when the row does not fit as a whole; each cell is then tried alone, so those that
    // fit are still written.
    for (int32_t column = firstColumn; column <= lastColumn; ++column)
        if (source.IsInside(sourceRow, column)) WriteCell(row, column, CellView(source, sourceRow, column));
}

// An array shown in place was never put in the store, so there is nothing to delete by name.
void ResultArray::Discard() const {
    if (shownInPlace_) return;
    VariableStore& store = request_.GetEngineServerState().LocalStore();
    store.mutex.Lock();
    store.DeleteVariable(Chars(name_), Chars(request_.GetLocalKey()));
    store.mutex.Unlock();
}

void ResultArray::Output(CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t bodyText) const {
    if (shownInPlace_) {
        request_.RenderArray(tag, Get(), output, htmlEncode);
        return;
    }
    output = request_.MakeObjectReference(*array_);
    // With bodyText 0 the reference itself is the result, and the array must stay in the store for
    // it to lead anywhere.
    if (bodyText == 0 || !request_.IsObjectReference(output)) return;
    request_.RenderArrayReference(tag, name_, request_.GetLocalKey(), output, htmlEncode);
    // Shown in place of its reference, the array is done with: kept, every array a page shows would stay
    // in the local store, and each later look-up there would pass them.
    Discard();
}
