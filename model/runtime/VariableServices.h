#pragma once
// Run-time variables as the model and the engine see them: the abstract Variable with its Scalar and Array
// kinds, the abstract VariableStore that keeps them (the data sources implement both), and the request
// context's resolving of internal variable references that the CALC evaluator asks for.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/Mutex.h"
#include "foundation/Text.h"
#include "foundation/VariableAttributes.h"

class CText;
class VariableStore;

// A named run-time variable of one user reference. Names and user references are kept lower-cased (ASCII
// letters only), so they compare without regard to case.
class Variable {
  public:
    Variable(const char* name, const char* userReference, VariableStore* store)
        : name_(LowerCased(name)), userReference_(LowerCased(userReference)), store_(store) {}
    Variable(const Variable& other)
        : name_(other.name_),
          userReference_(other.userReference_),
          store_(other.store_),
          serial_(other.serial_),
          attributes_(other.attributes_ ? other.attributes_->Clone() : nullptr) {}
    Variable& operator=(const Variable&) = delete;
    virtual ~Variable() = default;

    // 0 for Variable, 1 for a scalar, 2 for an array.
    virtual int32_t GetKind() const { return 0; }

    // Copy the name (user reference) cut to size - 1 characters and terminated; 1.
    virtual int32_t GetName(char* buffer, uint32_t size) const { return CopyCut(name_, buffer, size); }
    virtual int32_t GetUserReference(char* buffer, uint32_t size) const {
        return CopyCut(userReference_, buffer, size);
    }
    // Prints the variable to standard output.
    virtual void Dump() const = 0;
    virtual int32_t SetName(const char* name) {
        name_ = LowerCased(name);
        return 1;
    }
    virtual int32_t SetUserReference(const char* userReference) {
        userReference_ = LowerCased(userReference);
        return 1;
    }

    const std::string& Name() const { return name_; }
    const std::string& UserReference() const { return userReference_; }

    // The store the variable belongs to; not owned.
    VariableStore* GetStore() const { return store_; }
    void SetStore(VariableStore* store) { store_ = store; }

    // Stamp set by the store on every variable it stores or changes.
    int32_t GetSerial() const { return serial_; }
    void SetSerial(int32_t serial) { serial_ = serial; }

    // The variable's attribute record (a cookie's expiry, path, ...), or null.
    const VariableAttributes* GetAttributes() const { return attributes_.get(); }
    void SetAttributes(std::unique_ptr<VariableAttributes> attributes) {
        attributes_ = std::move(attributes);
    }
    // Takes a record of the other's kind assigned from the other's (none when the other has none).
    void TakeAttributesOf(const Variable& other) {
        const VariableAttributes* source = other.GetAttributes();
        if (source == attributes_.get()) return;
        attributes_ = source ? source->CreateNew() : nullptr;
        if (attributes_) attributes_->AssignFrom(*source);
    }

    // The text with its ASCII letters lower-cased; null gives the empty text.
    static std::string LowerCased(const char* text) {
        std::string lowered = text ? text : "";
        for (char& c : lowered) c = static_cast<char>(LowerCaseTable[static_cast<unsigned char>(c)]);
        return lowered;
    }

  private:
    static int32_t CopyCut(const std::string& text, char* buffer, uint32_t size) {
        if (buffer == nullptr || size == 0) return 1;
        size_t count = std::min<size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
        return 1;
    }

    std::string name_;
    std::string userReference_;
    VariableStore* store_;
    int32_t serial_ = 0;
    std::unique_ptr<VariableAttributes> attributes_;
};

class Array;

// A variable holding one value of any bytes.
class Scalar : public Variable {
  public:
    using Variable::Variable;
    int32_t GetKind() const override { return 1; }

    // The value bytes (followed by a NUL that is not part of the value); null when empty.
    virtual const char* GetData() const = 0;
    virtual uint32_t GetLength() const = 0;
    // The value becomes the other's value; 1.
    virtual int32_t AssignFrom(const Scalar& other) = 0;
    // The value becomes the cell's value (empty when the cell lies outside the array); 1.
    virtual int32_t AssignFromCell(int32_t row, int32_t column, const Array& array) = 0;
    // The value becomes a copy of the bytes; null or a length of 0 empties it; 1.
    virtual int32_t SetValue(const char* bytes, uint32_t length) = 0;
};

// A variable holding rows x columns values plus a row of column names (row 0) and a column of row names
// (column 0): (rows + 1) x (columns + 1) cells indexed from 0.
class Array : public Variable {
  public:
    Array(const char* name, const char* userReference, VariableStore* store, uint32_t rows, uint32_t columns)
        : Variable(name, userReference, store), rows_(rows), columns_(columns) {}
    int32_t GetKind() const override { return 2; }

    uint32_t GetRows() const { return rows_; }
    uint32_t GetColumns() const { return columns_; }

    // The cell's bytes (followed by a NUL that is not part of the value); null when empty or outside.
    virtual const char* GetCellData(int32_t row, int32_t column) const = 0;
    // The cell's length; 0 when outside.
    virtual uint32_t GetCellLength(int32_t row, int32_t column) const = 0;
    // The cell's bytes and length at once (empty when outside): a row loop reads each cell with one call.
    virtual std::string_view GetCell(int32_t row, int32_t column) const {
        return {GetCellData(row, column), GetCellLength(row, column)};
    }
    // Copies a column (row 0, column >= 0), a row (column 0, row >= 0) or, with both -1, every cell of
    // source; 1, or 3 when the shapes do not fit.
    virtual int32_t AssignFrom(const Array& source, int32_t row, int32_t column) = 0;
    // 1, or 3 when the cell lies outside.
    virtual int32_t SetCellFromScalar(int32_t row, int32_t column, const Scalar& scalar) = 0;
    virtual int32_t SetCell(int32_t row, int32_t column, const char* bytes, uint32_t length) = 0;
    virtual int32_t AppendRow() {
        ++rows_;
        return 1;
    }
    virtual int32_t AppendColumn() {
        ++columns_;
        return 1;
    }
    // Makes the storage (rows + 1) x (columns + 1), keeping the cells that still fit.
    virtual void ResizeStorage() = 0;

    bool IsInside(int32_t row, int32_t column) const {
        return row >= 0 && column >= 0 && static_cast<uint32_t>(row) <= rows_ &&
               static_cast<uint32_t>(column) <= columns_;
    }

  protected:
    void SetDimensions(uint32_t rows, uint32_t columns) {
        rows_ = rows;
        columns_ = columns;
    }

  private:
    uint32_t rows_;
    uint32_t columns_;
};

// The array of a variable object; null for a scalar or none.
inline Array* AsArray(const std::unique_ptr<Variable>& variable) {
    return dynamic_cast<Array*>(variable.get());
}


// Sees a variable that a store looked up, for the length of the store call only.
class VariableReader {
  public:
    virtual void Read(const Variable& variable) = 0;

  protected:
    ~VariableReader() = default;
};

// The run-time variable store: named scalars and arrays grouped by user reference (the key under which the
// variables of one user are kept between requests). Operations hand out working copies, which belong to
// the caller. The store takes no lock itself: callers that share a store lock its mutex around each call.
// The model reaches a variable's store through the variable (an executor appending fetched rows).
//
// Results: 1 success; 0 or 2 failure; 3 a cell outside the array; 4 an index given for a scalar; 6 a shape
// that does not fit the addressed row or column. Time-outs are given in seconds; a time-out of 0 or less
// never expires.
class VariableStore {
  public:
    // Called with the hook's user data, the user reference as given and the store.
    using UserReferenceHook = void (*)(void* userData, const char* userReference, VariableStore* store);

    explicit VariableStore(int32_t defaultTimeoutSeconds)
        : defaultTimeout_(SecondsToClockUnits(defaultTimeoutSeconds)) {}
    VariableStore(const VariableStore&) = delete;
    VariableStore& operator=(const VariableStore&) = delete;
    virtual ~VariableStore() = default;

    virtual int32_t GetStoreKind() const { return 0; }

    // What the calls that store a value answer once they have stored it.
    static constexpr int32_t kStored = 1;

    // Names may carry an index "[row,column]" unless said otherwise; a copy out may be null.
    virtual int32_t GetVariableByIndex(int32_t index, const char* userReference,
                                       std::unique_ptr<Variable>* copy) = 0;
    virtual int32_t GetVariable(const char* name, const char* userReference,
                                std::unique_ptr<Variable>* copy) = 0;
    virtual int32_t StoreVariable(std::unique_ptr<Variable>* copy, const Variable& object) = 0;
    virtual int32_t StoreVariableAs(std::unique_ptr<Variable>* copy, const char* name,
                                    const char* userReference, const Variable& object) = 0;
    // -1 when never set or when the user reference does not exist.
    virtual int32_t GetUserTimeout(const char* userReference) = 0;
    // -1 returns the user reference to the store's default.
    virtual int32_t SetUserTimeout(const char* userReference, int32_t seconds) = 0;
    virtual int32_t SetScalarValue(std::unique_ptr<Variable>* copy, const char* name,
                                   const char* userReference, const char* bytes, uint32_t length) = 0;
    virtual int32_t GetOrCreateArray(std::unique_ptr<Variable>* copy, const char* name,
                                     const char* userReference, uint32_t rows, uint32_t columns) = 0;
    // These write through a working copy into the stored variable and into the copy, which the store never
    // replaces or deletes.
    virtual int32_t UpdateScalar(Variable* copy, const char* bytes, uint32_t length) = 0;
    virtual int32_t SetArrayCell(Variable* copy, int32_t row, int32_t column, const char* bytes,
                                 uint32_t length) = 0;
    virtual int32_t AppendRow(Variable* copy) = 0;
    virtual int32_t AppendColumn(Variable* copy) = 0;
    // Cells of one row from column first on, each written as SetArrayCell writes it after the row and the
    // column it needs are appended. A store may find the stored array once for the whole row. The number
    // of cells written: a cell the array refuses ends the row.
    virtual uint32_t SetArrayRow(Variable* copy, int32_t row, int32_t first,
                                 std::span<const std::string_view> cells);
    // Count empty rows inserted before row before (1 to rows + 1), or count rows removed from row first on,
    // written through a working copy of a whole array as AppendRow writes: the rows after them move, and
    // the stored array is changed where it is (cells another variable shares are copied, by the store,
    // before they change), so that the work grows with the rows moved, not with a copy of the array. 1, or
    // 0 when the rows lie outside or the store changes no rows in place.
    virtual int32_t InsertRows(Variable*, int32_t /*before*/, uint32_t /*count*/) { return 0; }
    virtual int32_t RemoveRows(Variable*, int32_t /*first*/, uint32_t /*count*/) { return 0; }
    // Empties row 0 and column 0 (the column and row names) of the stored array, written through a working
    // copy of the whole array; 1, or 0 when the copy is no array.
    virtual int32_t DropNames(Variable* copy);
    virtual int32_t DeleteUserReference(const char* userReference) = 0;
    virtual int32_t PurgeExpiredUsers() = 0;
    // The name is taken as given (no index).
    virtual int32_t DeleteVariable(const char* name, const char* userReference) = 0;
    // The store file, on a stream opened in binary mode.
    virtual int32_t SaveVariables(std::FILE* stream) = 0;
    virtual int32_t LoadVariables(std::FILE* stream) = 0;
    virtual int32_t TouchUserReference(const char* userReference) = 0;
    virtual int32_t HasUserReference(const char* userReference) = 0;
    virtual int32_t CountVariables(const char* userReference) = 0;
    virtual int32_t CountAllVariables() = 0;
    virtual int32_t CountUserReferences() = 0;
    // The serial counter before it is incremented (0 first).
    virtual int32_t NextSerial() = 0;
    // Looks the variable up as GetVariable does and shows it to reader instead of handing out a working
    // copy where the store can. 1 once reader has read it; 0 when there is nothing to read (no variable, or
    // an index on a scalar).
    virtual int32_t ReadVariable(const char* name, const char* userReference, VariableReader& reader) {
        std::unique_ptr<Variable> copy;
        GetVariable(name, userReference, &copy);
        if (copy == nullptr) return 0;
        reader.Read(*copy);
        return 1;
    }

    // A count that moves on with every change of the variables and user references the store holds (read
    // without the mutex, and without a call: readers ask at every read they keep), so that a reader may
    // keep what it read until the store changes; 0 from a store that does not count, whose readers keep
    // nothing.
    uint64_t GetChangeCount() const { return changes_.load(); }
    // The store clock's current unit: the time a look-up that finds a variable stamps on its user reference.
    virtual uint32_t GetClockUnit() const { return 0; }

    // The idle time-out of user references without one of their own; 0 or less: none.
    void SetDefaultTimeout(int32_t seconds) { defaultTimeout_ = SecondsToClockUnits(seconds); }

    // Hooks called when a user reference comes into being or is removed; none is set by the store.
    void SetUserReferenceCreatedHook(UserReferenceHook hook, void* userData) {
        createdHook_ = hook;
        createdHookData_ = userData;
    }
    void SetUserReferenceRemovedHook(UserReferenceHook hook, void* userData) {
        removedHook_ = hook;
        removedHookData_ = userData;
    }

    // Locked by the callers that share the store.
    Mutex mutex;

  protected:
    // A store that counts its changes calls this once when it is made and then before every operation that
    // may change a variable or a user reference.
    void NoteChange() { changes_.fetch_add(1); }
    void UserReferenceCreated(const char* userReference) {
        if (createdHook_) createdHook_(createdHookData_, userReference, this);
    }
    void UserReferenceRemoved(const char* userReference) {
        if (removedHook_) removedHook_(removedHookData_, userReference, this);
    }

    // The store clock counts units of 960 milliseconds (the coarse ticks of 16 ms divided by 60). A seconds
    // value is rounded up, so a time-out never ends early; 0 and below stay as they are.
    static int32_t SecondsToClockUnits(int32_t seconds) {
        if (seconds <= 0) return seconds;
        return static_cast<int32_t>(std::min<int64_t>((int64_t{seconds} * 1000 + 959) / 960, INT32_MAX));
    }
    static int32_t ClockUnitsToSeconds(int32_t units) {
        if (units <= 0) return units;
        return static_cast<int32_t>(int64_t{units} * 960 / 1000);
    }

    // In store clock units; 0 or less: user references expire only with a time-out of their own.
    int32_t defaultTimeout_;

  private:
    std::atomic<uint64_t> changes_{0};
    UserReferenceHook createdHook_ = nullptr;
    void* createdHookData_ = nullptr;
    UserReferenceHook removedHook_ = nullptr;
    void* removedHookData_ = nullptr;
};

inline uint32_t VariableStore::SetArrayRow(Variable* copy, int32_t row, int32_t first,
                                           std::span<const std::string_view> cells) {
    auto* array = dynamic_cast<Array*>(copy);
    if (array == nullptr || row < 0 || first < 0) return 0;
    if (static_cast<uint32_t>(row) > array->GetRows()) AppendRow(copy);
    uint32_t written = 0;
    for (const std::string_view cell : cells) {
        const int32_t column = first + static_cast<int32_t>(written);
        if (static_cast<uint32_t>(column) > array->GetColumns()) AppendColumn(copy);
        if (SetArrayCell(copy, row, column, cell.data(), static_cast<uint32_t>(cell.size())) == 3) break;
        ++written;
    }
    return written;
}

inline int32_t VariableStore::DropNames(Variable* copy) {
    const auto* array = dynamic_cast<const Array*>(copy);
    if (array == nullptr) return 0;
    const auto drop = [&](int32_t row, int32_t column) {
        if (array->GetCellLength(row, column) != 0) SetArrayCell(copy, row, column, nullptr, 0);
    };
    for (int32_t column = 0; static_cast<uint32_t>(column) <= array->GetColumns(); ++column) drop(0, column);
    for (int32_t row = 1; static_cast<uint32_t>(row) <= array->GetRows(); ++row) drop(row, 0);
    return 1;
}

// What the CALC evaluator needs of a request context beyond TRequestContext: the server's engine implements
// it on its request context, and the evaluator finds it there.
class IVariableReferences {
  public:
    virtual ~IVariableReferences() = default;

    // The variable that an object reference ("<@__REF name=... userref=...>") names, as a working copy
    // from the server's variable stores; null when there is none.
    virtual std::unique_ptr<Variable> ResolveObjectReference(const CText& reference) = 0;
};
