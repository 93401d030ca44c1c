#pragma once
// What the computing tags share: attribute values prepared as their tags read them, and the new arrays
// they build in the local variable store and hand back as object references.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "foundation/Text.h"

class Array;
class CTagIterator;
class TEngineRequestContext;
class TRequestContext;
class Variable;
class VariableStore;

// Reads an attribute, removes a second pair of surrounding quotes and expands it (as body text when
// bodyText is set); false, value empty, when the tag does not have it.
bool ReadUnquoted(const CTagIterator& tag, const char* name, int32_t position, CText& value,
                  TRequestContext& context, bool bodyText);

// An attribute unquoted again, expanded and read as a decimal integer (0 when there is none).
int32_t ReadInteger(const CTagIterator& tag, const char* name, int32_t position, TRequestContext& context);

// A handler's answer that is a fixed text: the text in output, and the tag replaced.
inline bool Answer(CText& output, const char* text) {
    output = text;
    return true;
}

// The cell's text (empty outside the array).
CText CellText(const Array& array, int32_t row, int32_t column);

// Writes one cell under the store's mutex; the store's answer.
int32_t WriteCell(VariableStore& store, Variable& array, int32_t row, int32_t column, const char* bytes,
                  uint32_t length);

// Whether a tag's new array is only to be shown in body text, so that it is shown from where its cells are
// instead of being made (the general path, which tests hold the shortcuts to, makes it).
bool ShownInPlace(const int32_t* bodyText, const TEngineRequestContext& request);

// Rows x columns cells (from 1) that a new array would hold, shown in body text as that array would be, with
// no array made: the cells count against the request's bound of array cells and the array's temporary name
// is taken, as making the array would do. False after reporting -611 past the bound.
bool ShowCellsInPlace(TEngineRequestContext& request, CTagIterator& tag, uint32_t rows, uint32_t columns,
                      const std::function<std::string_view(uint32_t row, uint32_t column)>& cell,
                      CText& output, uint8_t* htmlEncode);

// A new array of the request's local scope under a temporary name. One made only to be shown in body text
// (shownInPlace) stays out of the store: it is rendered from where it is and let go, so showing it changes
// no store (and spares the searches that a change of a store makes every later read start again).
class ResultArray {
  public:
    explicit ResultArray(TEngineRequestContext& request, bool shownInPlace = false);
    ~ResultArray();
    ResultArray(const ResultArray&) = delete;
    ResultArray& operator=(const ResultArray&) = delete;

    // False after reporting -611 when the request's bound of array cells or the store refuses the array.
    bool Create(uint32_t rows, uint32_t columns);
    Array& Get() const;
    const CText& Name() const { return name_; }

    // Writes a cell; a cell outside the array reports -603 with "row = r col = c" and gives false.
    bool SetCell(int32_t row, int32_t column, const char* bytes, uint32_t length);
    bool SetCell(int32_t row, int32_t column, const CText& text);
    // Copies columns first..last of a source row into a row of the result.
    void CopyRow(int32_t row, const Array& source, int32_t sourceRow, int32_t firstColumn,
                 int32_t lastColumn);

    // Removes the array from the store once a variable took a copy of it: nothing refers to it any more.
    void Discard() const;

    // The object reference of the array; in body text its rendering, which the loop must not HTML-encode.
    // An array shown in place is rendered whatever bodyText says.
    void Output(CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t bodyText) const;

  private:
    // Writes one cell (under the store's mutex unless the array is shown in place); false when it lies
    // outside.
    bool WriteCell(int32_t row, int32_t column, std::string_view cell);

    TEngineRequestContext& request_;
    const bool shownInPlace_;
    CText name_;
    std::unique_ptr<Variable> array_;
};
