#pragma once
// The variable store kept in memory: user references in a hash table of 7 buckets with a one-entry lookup
// cache, the variables of each user reference in a table of 217 buckets with a three-entry cache. Stored
// variables and the working copies handed out share their cells, so a copy costs no cell bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "datasources/variables/LookupTable.h"
#include "datasources/variables/VariableName.h"
#include "model/runtime/VariableServices.h"

class ArrayHeap;

class VariableHeapStore : public VariableStore {
  public:
    // The default idle time-out of user references in seconds; -1 (or 0) for none.
    explicit VariableHeapStore(int32_t defaultTimeoutSeconds);

    int32_t GetStoreKind() const override { return 1; }

    int32_t GetVariableByIndex(int32_t index, const char* userReference,
                               std::unique_ptr<Variable>* copy) override;
    int32_t GetVariable(const char* name, const char* userReference,
                        std::unique_ptr<Variable>* copy) override;
    int32_t StoreVariable(std::unique_ptr<Variable>* copy, const Variable& object) override;
    int32_t StoreVariableAs(std::unique_ptr<Variable>* copy, const char* name, const char* userReference,
                            const Variable& object) override;
    int32_t GetUserTimeout(const char* userReference) override;
    int32_t SetUserTimeout(const char* userReference, int32_t seconds) override;
    int32_t SetScalarValue(std::unique_ptr<Variable>* copy, const char* name, const char* userReference,
                           const char* bytes, uint32_t length) override;
    int32_t GetOrCreateArray(std::unique_ptr<Variable>* copy, const char* name, const char* userReference,
                             uint32_t rows, uint32_t columns) override;
    int32_t UpdateScalar(Variable* copy, const char* bytes, uint32_t length) override;
    int32_t SetArrayCell(Variable* copy, int32_t row, int32_t column, const char* bytes,
                         uint32_t length) override;
    int32_t AppendRow(Variable* copy) override;
    int32_t AppendColumn(Variable* copy) override;
    int32_t InsertRows(Variable* copy, int32_t before, uint32_t count) override;
    int32_t RemoveRows(Variable* copy, int32_t first, uint32_t count) override;
    int32_t DropNames(Variable* copy) override;
    uint32_t SetArrayRow(Variable* copy, int32_t row, int32_t first,
                         std::span<const std::string_view> cells) override;
    int32_t DeleteUserReference(const char* userReference) override;
    int32_t PurgeExpiredUsers() override;
    int32_t DeleteVariable(const char* name, const char* userReference) override;
    int32_t SaveVariables(std::FILE* stream) override;
    int32_t LoadVariables(std::FILE* stream) override;
    int32_t TouchUserReference(const char* userReference) override;
    int32_t HasUserReference(const char* userReference) override;
    int32_t CountVariables(const char* userReference) override;
    int32_t CountAllVariables() override;
    int32_t CountUserReferences() override;
    int32_t NextSerial() override { return serial_++; }
    int32_t ReadVariable(const char* name, const char* userReference, VariableReader& reader) override;
    uint32_t GetClockUnit() const override { return Now(); }

  protected:
    // The store clock: coarse ticks divided by 60, in units of 960 milliseconds.
    virtual uint32_t Now() const;

  private:
    struct VariableEntry {
        std::string key;
        std::unique_ptr<Variable> stored;
        VariableEntry* next = nullptr;
    };
    struct UserEntry {
        std::string key;
        LookupTable<VariableEntry> variables{217, 3};
        uint32_t lastAccess = 0;
        int32_t timeout = -1;  // store clock units; -1 for the store's default
        UserEntry* next = nullptr;
    };
    // A user reference read from a store file, with the variables to add to it.
    struct LoadedUser;

    UserEntry* FindUser(const char* userReference);
    // Creates the user reference (calling the created hook) when it is absent.
    UserEntry* FindOrCreateUser(const char* userReference);
    // The stored variable of that name; touches the user reference when found.
    Variable* FindStoredVariable(const char* name, const char* userReference);
    // A new stored copy of object under the name and user reference; null for a variable of no kind.
    std::unique_ptr<Variable> MakeStoredCopy(const Variable& object, const std::string& name,
                                             const char* userReference);
    // Adds a stored variable unless its name carries '[' or exists; the stored variable, or null.
    Variable* AddStoredVariable(std::unique_ptr<Variable> stored, const char* userReference);
    // The caller's copy of a stored variable as an index addresses it; null for an index on a scalar.
    std::unique_ptr<Variable> MakeWorkingCopy(const Variable& stored, const std::string& index);
    void Give(std::unique_ptr<Variable>* copy, const Variable& stored, const std::string& index);
    // The stored variable that a working copy was made from, with the index its name carries.
    Variable* FindOrigin(const Variable& copy, std::string& index);
    int32_t ReplaceVariable(const Variable& object, const std::string& name, const char* userReference,
                            Variable** stored);
    int32_t StoreIntoArray(ArrayHeap& stored, const Variable& object, std::string& index);
    // A working copy of a whole stored array, with the stored array it writes through (null when it has
    // none); stamps the copy.
    struct WriteTarget {
        ArrayHeap* stored = nullptr;
        Array* copy = nullptr;
    };
    WriteTarget FindWriteTarget(Variable* copy);
    // Writes cells through the copy; with grow, the row and columns they need are appended first.
    uint32_t SetArrayRow(Variable* copy, int32_t row, int32_t first, std::span<const std::string_view> cells,
                         bool grow);
    // Writes cells into the stored array and, unless it is null, the copy.
    uint32_t WriteCells(const WriteTarget& target, int32_t row, int32_t first,
                        std::span<const std::string_view> cells, bool grow);
    // Appends a row or a column to the stored array and, unless it is null, to the copy.
    int32_t Grow(const WriteTarget& target, int32_t (Array::*append)());
    // Changes the stored array of a working copy in place; a heap copy follows it. 1, or 0 when there is
    // no stored array or change gives false.
    int32_t ChangeInPlace(Variable* copy, const std::function<bool(ArrayHeap&)>& change);
    void RemoveUser(const std::string& key, const char* userReference);
    // Adds a user reference read from a store file with its variables (existing ones are kept).
    void ApplyLoadedUser(LoadedUser& loaded);

    LookupTable<UserEntry> users_{7, 1};
    int32_t serial_ = 0;
};
