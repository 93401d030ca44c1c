/*
 * Keeps variables in two levels of lookup tables: users by user reference, and under each user the
 * variables by name. Callers get working copies that share cells with the stored variable; a write
 * through a copy finds its origin again by the copy's name and user reference, changes the stored
 * variable first and then brings the copy into line. Changing calls run NoteChange at their start,
 * even if they then fail, and written variables take a new serial. Nothing here locks the store's
 * mutex, and look-ups need it too, since they alter the lookup cache.
 */
#include "datasources/variables/VariableHeapStore.h"

#include <cstring>
#include <vector>

#include "datasources/variables/ArrayHeap.h"
#include "datasources/variables/ScalarHeap.h"
#include "foundation/DateTime.h"

namespace {

// What Variable::GetKind answers for a scalar and an array.
constexpr int32_t kScalarKind = 1;
constexpr int32_t kArrayKind = 2;

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

// Gives a working copy the value just stored: a heap scalar takes a hold on the same cell, while
// any other scalar is handed the bytes to set for itself.
void ShareInto(Scalar& scalar, const CellRef& value) {
    if (auto heap = dynamic_cast<ScalarHeap*>(&scalar)) {
        heap->SetValueRef(value);
    } else {
        scalar.SetValue(value.Data(), value.Length());
    }
}

}  // namespace

VariableHeapStore::VariableHeapStore(int32_t defaultTimeoutSeconds) : VariableStore(defaultTimeoutSeconds) {
    NoteChange();
}

// Every look-up that finds a variable stamps its user reference; a lag of milliseconds is nothing against
// units of 960.
uint32_t VariableHeapStore::Now() const {
    // The division drops the remainder, so 6000 to 6059 ticks all give 100. Last-access stamps are
    // taken in this unit, and PurgeExpiredUsers compares timeouts with their difference.
    return GetLaggingCoarseTicks() / 60;
}

VariableHeapStore::UserEntry* VariableHeapStore::FindUser(const char* userReference) {
    return users_.FindName(userReference);
}

// The returned entry belongs to the table and stays valid until the user is removed. The created
// hook runs after the insertion, so a look-up made from the hook already finds the user.
VariableHeapStore::UserEntry* VariableHeapStore::FindOrCreateUser(const char* userReference) {
    NameKey key(userReference);
    // A miss leaves the key in the lookup cache without an entry; the Insert below fills that slot
    // in, so the next look-up finds the new user.
    if (UserEntry* user = users_.Find(key.View())) return user;
    auto entry = std::make_unique<UserEntry>();
    entry->key = key.Text();
    UserEntry* user = entry.get();
    users_.Insert(std::move(entry));
    UserReferenceCreated(OrEmpty(userReference));
    return user;
}

// Returns the store's own object, not a copy; the pointer dangles once the variable is deleted or
// replaced. Only a hit stamps the user's last access, so asking for names that do not exist does
// not keep a user from expiring.
Variable* VariableHeapStore::FindStoredVariable(const char* name, const char* userReference) {
    UserEntry* user = FindUser(userReference);
    if (user == nullptr) return nullptr;
    VariableEntry* entry = user->variables.FindName(name);
    if (entry == nullptr) return nullptr;
    user->lastAccess = Now();
    return entry->stored.get();
}

// The copy constructors carry over the object's own name, user reference and store, which may
// belong to another store or another name. All three are therefore set anew, with name and
// reference in key form. An object that is neither scalar nor array gives null, which
// AddStoredVariable accepts and answers with null.
std::unique_ptr<Variable> VariableHeapStore::MakeStoredCopy(const Variable& object, const std::string& name,
                                                            const char* userReference) {
    std::unique_ptr<Variable> stored;
    if (auto scalar = dynamic_cast<const Scalar*>(&object)) {
        stored = std::make_unique<ScalarHeap>(*scalar);
    } else if (auto array = dynamic_cast<const Array*>(&object)) {
        // Row and column -1 select the whole array.
        stored = std::make_unique<ArrayHeap>(*array, -1, -1);
    } else {
        return nullptr;
    }
    stored->SetName(NameKey(name).Text().c_str());
    stored->SetUserReference(NameKey(userReference).Text().c_str());
    stored->SetStore(this);
    return stored;
}

// Takes ownership and files the variable under its own name, which must already be in the form
// look-ups use. A null variable, a name with a bracket or a name already present gives null, and
// the variable handed in is destroyed. To replace a variable, callers must therefore delete the
// old one first.
Variable* VariableHeapStore::AddStoredVariable(std::unique_ptr<Variable> stored, const char* userReference) {
    // A bracket starts the index part of a name, which look-ups split off, so a variable filed
    // under such a name could not be reached.
    if (stored == nullptr || stored->Name().find('[') != std::string::npos) return nullptr;
    UserEntry* user = FindOrCreateUser(userReference);
    user->lastAccess = Now();
    if (user->variables.Find(stored->Name())) return nullptr;
    stored->SetSerial(NextSerial());
    auto entry = std::make_unique<VariableEntry>();
    entry->key = stored->Name();
    entry->stored = std::move(stored);
    // The raw pointer is taken before the entry moves into the table, which owns it from then on.
    Variable* added = entry->stored.get();
    user->variables.Insert(std::move(entry));
    return added;
}

// Builds what the caller receives: a scalar for a scalar, a scalar for one cell of an array, or an
// array for a whole array, row or column. A scalar has no cells, so an index on one gives null.
std::unique_ptr<Variable> VariableHeapStore::MakeWorkingCopy(const Variable& stored,
                                                             const std::string& index) {
    std::unique_ptr<Variable> copy;
    if (auto scalar = dynamic_cast<const ScalarHeap*>(&stored)) {
        if (!index.empty()) return nullptr;
        return std::make_unique<ScalarHeap>(*scalar);
    }
    auto array = dynamic_cast<const ArrayHeap*>(&stored);
    if (array == nullptr) return nullptr;
    CellIndex cell = ParseCellIndex(index, array);
    if (cell.parsed && cell.row >= 0 && cell.column >= 0) {
        copy = std::make_unique<ScalarHeap>(*array, cell.row, cell.column);
    } else {
        copy = std::make_unique<ArrayHeap>(*array, cell.row, cell.column);
    }
    // The index goes back into the name, so that \"prices\" with index x becomes \"prices[x]\".
    // FindOrigin splits that name later to find both the stored array and the part the copy stands
    // for.
    if (!index.empty()) copy->SetName((stored.Name() + "[" + index + "]").c_str());
    return copy;
}

void VariableHeapStore::Give(std::unique_ptr<Variable>* copy, const Variable& stored,
                             const std::string& index) {
    if (copy) *copy = MakeWorkingCopy(stored, index);
}

// A working copy holds no pointer to its origin, only its name and user reference, so deleting the
// stored variable in between gives null here instead of a dangling pointer. The index part of the
// copy's name is returned through index, empty for a whole variable.
Variable* VariableHeapStore::FindOrigin(const Variable& copy, std::string& index) {
    SplitName split = SplitVariableName(copy.Name().c_str());
    index = split.index;
    return FindStoredVariable(split.name.c_str(), copy.UserReference().c_str());
}

// Positions count from 1 in table order, that is by bucket and then by key, not by age. Adding or
// deleting a variable can shift the positions of others. An index of 0 or less, or beyond the last
// variable, answers 0.
int32_t VariableHeapStore::GetVariableByIndex(int32_t index, const char* userReference,
                                              std::unique_ptr<Variable>* copy) {
    if (copy) copy->reset();
    UserEntry* user = FindUser(userReference);
    if (user == nullptr || index < 1) return 0;
    Variable* found = nullptr;
    int32_t counted = 0;
    user->variables.ForEach([&](VariableEntry& entry) {
        if (++counted == index) found = entry.stored.get();
    });
    if (found == nullptr) return 0;
    Give(copy, *found, "");
    return 1;
}

int32_t VariableHeapStore::GetVariable(const char* name, const char* userReference,
                                       std::unique_ptr<Variable>* copy) {
    // Cleared before the look-up, so a caller that reuses its pointer does not keep the previous
    // variable when the name is not found.
    if (copy) copy->reset();
    SplitName split = SplitVariableName(name);
    Variable* stored = FindStoredVariable(split.name.c_str(), userReference);
    if (stored == nullptr) return 0;
    Give(copy, *stored, split.index);
    return 1;
}

// A name without an index is read from the stored variable itself.
int32_t VariableHeapStore::ReadVariable(const char* name, const char* userReference, VariableReader& reader) {
    // Only a bracketed name needs the index handling of the base class; a plain one spares the
    // making of a working copy.
    if (name != nullptr && std::strchr(name, '[') != nullptr)
        return VariableStore::ReadVariable(name, userReference, reader);
    const Variable* stored = FindStoredVariable(name, userReference);
    if (stored == nullptr) return 0;
    // The reader is given the stored object itself, so what it refers to lasts only until the
    // variable is next changed or removed.
    reader.Read(*stored);
    return 1;
}

int32_t VariableHeapStore::StoreVariable(std::unique_ptr<Variable>* copy, const Variable& object) {
    return StoreVariableAs(copy, object.Name().c_str(), object.UserReference().c_str(), object);
}

// Stores a scalar over a scalar, or an array over an array, in place, so the table entry and the
// stored object survive and only value, attributes and serial change. An array stored under an
// indexed name fills one row or column of a stored array. Other combinations, a new name among
// them, go through ReplaceVariable.
int32_t VariableHeapStore::StoreVariableAs(std::unique_ptr<Variable>* copy, const char* name,
                                           const char* userReference, const Variable& object) {
    NoteChange();
    if (copy) copy->reset();
    SplitName split = SplitVariableName(name);
    Variable* stored = FindStoredVariable(split.name.c_str(), userReference);
    int32_t result = 1;
    auto storedScalar = dynamic_cast<ScalarHeap*>(stored);
    auto storedArray = dynamic_cast<ArrayHeap*>(stored);
    auto objectScalar = dynamic_cast<const Scalar*>(&object);
    auto objectArray = dynamic_cast<const Array*>(&object);
    if (storedScalar && objectScalar) {
        storedScalar->TakeAttributesOf(object);
        storedScalar->AssignFrom(*objectScalar);
        storedScalar->SetSerial(NextSerial());
    } else if (storedArray && objectArray && split.index.empty()) {
        storedArray->TakeAttributesOf(object);
        if (storedArray->GetRows() != objectArray->GetRows() ||
            storedArray->GetColumns() != objectArray->GetColumns()) {
            // The shapes are made equal before the whole-array assignment that follows.
            storedArray->Resize(objectArray->GetRows(), objectArray->GetColumns());
        }
        storedArray->AssignFrom(*objectArray, -1, -1);
        storedArray->SetSerial(NextSerial());
    } else if (storedArray && objectArray) {
        result = StoreIntoArray(*storedArray, *objectArray, split.index);
        storedArray->SetSerial(NextSerial());
    } else {
        result = ReplaceVariable(object, split.name, userReference, &stored);
    }
    if (result != 0 && stored) Give(copy, *stored, split.index);
    return result;
}

// Writes a one-row or one-column array into the row or column that index selects. The source's
// shape is checked before any cell is written, so a mismatch answers 6 and leaves the stored cells
// as they were.
int32_t VariableHeapStore::StoreIntoArray(ArrayHeap& stored, const Variable& object, std::string& index) {
    const Array& source = static_cast<const Array&>(object);
    CellIndex cell = ParseCellIndex(index, &source);
    // The string belongs to the caller, so clearing it makes the copy handed out afterwards one of
    // the whole array.
    if (cell.row == -1 && cell.column == -1) index.clear();
    // A selected dimension must be 1 in the source, the other must equal the stored one: for
    // column 2 of an array of 5 rows and 3 columns the source needs 5 rows and 1 column.
    uint32_t rows = cell.row >= 0 ? 1 : stored.GetRows();
    uint32_t columns = cell.column >= 0 ? 1 : stored.GetColumns();
    if (source.GetRows() != rows || source.GetColumns() != columns) return 6;
    if (cell.row == -1 && cell.column >= 0) {
        for (uint32_t i = 1; i <= source.GetRows(); ++i) {
            // The cell is shared, not copied. The source has a single column, so it is read at
            // column 1 whichever column is written.
            stored.SetCellRef(i, cell.column, ShareCell(source, i, 1));
        }
    } else if (cell.column == -1 && cell.row >= 0) {
        for (uint32_t j = 1; j <= source.GetColumns(); ++j) {
            stored.SetCellRef(cell.row, j, ShareCell(source, 1, j));
        }
    }
    return 1;
}

// Deletes before adding, because AddStoredVariable refuses a name that is present. The caller's
// pointer is set anew, as the old object is gone by then. Answers 2 when nothing could be added.
int32_t VariableHeapStore::ReplaceVariable(const Variable& object, const std::string& name,
                                           const char* userReference, Variable** stored) {
    DeleteVariable(name.c_str(), userReference);
    *stored = AddStoredVariable(MakeStoredCopy(object, name, userReference), userReference);
    return *stored ? 1 : 2;
}

// Answers 1 when the value is stored, 2 when no variable could be made, 3 when the index selects a
// row or column instead of one cell, and 4 for an index on a scalar; a failed cell write passes on
// SetCell's own result. A missing variable is created only for a name without an index, so an
// index never brings an array into being.
int32_t VariableHeapStore::SetScalarValue(std::unique_ptr<Variable>* copy, const char* name,
                                          const char* userReference, const char* bytes, uint32_t length) {
    NoteChange();
    if (copy) copy->reset();
    SplitName split = SplitVariableName(name);
    Variable* stored = FindStoredVariable(split.name.c_str(), userReference);
    int32_t result = 2;
    // Told by the kind, without a cast's search: the store holds only the scalars and arrays it made.
    const int32_t kind = stored != nullptr ? stored->GetKind() : 0;
    ArrayHeap* storedArray = kind == kArrayKind ? static_cast<ArrayHeap*>(stored) : nullptr;
    // Only an array's cell is found by the index.
    const CellIndex cell = kind == kScalarKind ? CellIndex{} : ParseCellIndex(split.index, storedArray);
    if (kind == kScalarKind) {
        auto storedScalar = static_cast<ScalarHeap*>(stored);
        // Tested before the write, so the scalar keeps its value when the index is refused.
        if (!split.index.empty()) return 4;
        storedScalar->SetValue(bytes, length);
        storedScalar->SetSerial(NextSerial());
        result = 1;
    } else if (storedArray && cell.parsed) {
        if (cell.row < 0 || cell.column < 0) return 3;
        result = storedArray->SetCell(cell.row, cell.column, bytes, length);
        if (result == 1) storedArray->SetSerial(NextSerial());
    } else if (storedArray || split.index.empty()) {
        // Without a parsed cell, a stored array gives way to a scalar of the same name. It has to
        // go first, since the name must be free; from here on storedArray dangles and only the
        // reassigned stored may be used.
        if (storedArray) DeleteVariable(split.name.c_str(), userReference);
        auto scalar = std::make_unique<ScalarHeap>(split.name.c_str(), userReference, this, bytes, length);
        stored = AddStoredVariable(std::move(scalar), userReference);
        result = stored ? 1 : 2;
    }
    if (result == 1) Give(copy, *stored, split.index);
    return result;
}

// An existing array is resized to the given shape and stays the same object; a scalar of that name
// is deleted to make room for a new array. An indexed name answers 0, because only a whole array
// can be created.
int32_t VariableHeapStore::GetOrCreateArray(std::unique_ptr<Variable>* copy, const char* name,
                                            const char* userReference, uint32_t rows, uint32_t columns) {
    NoteChange();
    if (copy) copy->reset();
    SplitName split = SplitVariableName(name);
    if (!split.index.empty()) return 0;
    Variable* stored = FindStoredVariable(split.name.c_str(), userReference);
    if (auto storedArray = dynamic_cast<ArrayHeap*>(stored)) {
        if (!storedArray->Resize(rows, columns)) return 0;
        storedArray->SetSerial(NextSerial());
    } else {
        if (stored) DeleteVariable(split.name.c_str(), userReference);
        auto array = std::make_unique<ArrayHeap>(split.name.c_str(), userReference, this, rows, columns);
        stored = AddStoredVariable(std::move(array), userReference);
        if (stored == nullptr) return 0;
    }
    Give(copy, *stored, "");
    return 1;
}

// Writes to the variable the copy came from, then lets the copy share the stored cell. A copy of
// one array cell carries the index in its name, and that cell alone is written. Answers 0 when
// copy is no scalar, its origin is gone or the index does not lead to a writable cell.
int32_t VariableHeapStore::UpdateScalar(Variable* copy, const char* bytes, uint32_t length) {
    NoteChange();
    auto copyScalar = dynamic_cast<Scalar*>(copy);
    if (copyScalar == nullptr) return 0;
    std::string index;
    Variable* stored = FindOrigin(*copy, index);
    if (stored == nullptr) return 0;
    int32_t result = 0;
    if (auto storedScalar = dynamic_cast<ScalarHeap*>(stored)) {
        storedScalar->SetValue(bytes, length);
        // While the copy still held the old cell, SetValue could not overwrite it and took a new
        // one. Sharing that one here makes both hold the same bytes again.
        ShareInto(*copyScalar, storedScalar->Value());
        result = 1;
    } else if (auto storedArray = dynamic_cast<ArrayHeap*>(stored)) {
        CellIndex cell = ParseCellIndex(index, storedArray);
        if (cell.parsed && cell.row >= 0 && cell.column >= 0 &&
            storedArray->SetCell(cell.row, cell.column, bytes, length) == 1) {
            ShareInto(*copyScalar, storedArray->CellAt(cell.row, cell.column));
            result = 1;
        }
    }
    stored->SetSerial(NextSerial());
    return result;
}

int32_t VariableHeapStore::SetArrayCell(Variable* copy, int32_t row, int32_t column, const char* bytes,
                                        uint32_t length) {
    // Null bytes count as an empty value whatever the length says, so the view never pairs a null
    // pointer with a length.
    const std::string_view cell(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    // Written as a row of one cell without growing: a cell that cannot be written answers 3
    // instead of extending the array.
    return SetArrayRow(copy, row, column, {&cell, 1}, false) == 1 ? 1 : 3;
}

uint32_t VariableHeapStore::SetArrayRow(Variable* copy, int32_t row, int32_t first,
                                        std::span<const std::string_view> cells) {
    return SetArrayRow(copy, row, first, cells, true);
}

// Returns how many cells were written, counted from first, and 0 when the copy leads to no stored
// array. A fully shared copy steps aside during the write; any other copy is written cell by cell
// beside the stored array.
uint32_t VariableHeapStore::SetArrayRow(Variable* copy, int32_t row, int32_t first,
                                        std::span<const std::string_view> cells, bool grow) {
    NoteChange();
    const WriteTarget target = FindWriteTarget(copy);
    if (target.stored == nullptr) return 0;
    // A copy that holds the stored array's very cells lets the stored array write alone and then shares
    // its cells again: the cells are laid out (and their memory first touched) once instead of twice, and
    // of the blocks another array may still share, only the written one is copied.
    auto* heapCopy = dynamic_cast<ArrayHeap*>(target.copy);
    if (heapCopy != nullptr && heapCopy->SharesAllCellsWith(*target.stored)) {
        // The order matters: had the copy kept its hold, the stored array would have to duplicate
        // the shared blocks it writes.
        heapCopy->LetGoOfAllRows();
        const uint32_t written = WriteCells({target.stored, nullptr}, row, first, cells, grow);
        // Runs whatever the count, as the copy has let go of its rows and must get them back even
        // if no cell was written.
        heapCopy->FollowChangeOf(*target.stored);
        return written;
    }
    return WriteCells(target, row, first, cells, grow);
}

// Writes the cells from left to right and stops at the first one refused, so the cells counted are
// the leading ones of the span.
uint32_t VariableHeapStore::WriteCells(const WriteTarget& target, int32_t row, int32_t first,
                                       std::span<const std::string_view> cells, bool grow) {
    ArrayHeap& stored = *target.stored;
    // The copy's shape decides what is appended: it is the array the caller writes.
    const Array& shape = target.copy != nullptr ? *target.copy : stored;
    // One row at most is appended: with 5 rows, row 6 comes into being, while row 8 still lies
    // beyond the end. The sign is tested before the cast, which would turn -1 into 4294967295.
    if (grow && row >= 0 && static_cast<uint32_t>(row) > shape.GetRows()) Grow(target, &Array::AppendRow);
    auto* heapCopy = dynamic_cast<ArrayHeap*>(target.copy);
    // A row's columns are appended at once where they are missing: each grid is laid out once for them.
    if (const int64_t last = int64_t{first} + static_cast<int64_t>(cells.size()) - 1;
        grow && last > shape.GetColumns() && last <= UINT32_MAX) {
        // Four cells from column 3 give last = 3 + 4 - 1 = 6, so an array of 4 columns makes room
        // for 6 here. The sum is formed in 64 bits and so cannot overflow.
        stored.ReserveColumns(static_cast<uint32_t>(last));
        if (heapCopy != nullptr) heapCopy->ReserveColumns(static_cast<uint32_t>(last));
    }
    uint32_t written = 0;
    for (const std::string_view cell : cells) {
        // The count doubles as the offset: with first 3, the third cell is written while written
        // is 2 and lands in column 5.
        const int32_t column = first + static_cast<int32_t>(written);
        if (grow && column >= 0 && static_cast<uint32_t>(column) > shape.GetColumns())
            Grow(target, &Array::AppendColumn);
        // The stored array goes first, so a cell it refuses does not reach the copy either.
        if (stored.SetCell(row, column, cell.data(), static_cast<uint32_t>(cell.size())) != 1) break;
        if (target.copy != nullptr) {
            // A heap copy takes the stored cell itself; any other kind of copy gets its bytes.
            const CellRef value = stored.CellAt(row, column);
            if ((heapCopy != nullptr ? heapCopy->SetCellRef(row, column, value)
                                     : target.copy->SetCell(row, column, value.Data(), value.Length())) != 1)
                break;
        }
        // Counted only once the copy, where there is one, has taken the cell too.
        ++written;
    }
    return written;
}

int32_t VariableHeapStore::AppendRow(Variable* copy) {
    NoteChange();
    return Grow(FindWriteTarget(copy), &Array::AppendRow);
}

int32_t VariableHeapStore::AppendColumn(Variable* copy) {
    NoteChange();
    return Grow(FindWriteTarget(copy), &Array::AppendColumn);
}

// Inserts in the stored array and lets the copy follow; before is a row number counted from 1.
int32_t VariableHeapStore::InsertRows(Variable* copy, int32_t before, uint32_t count) {
    return ChangeInPlace(copy, [before, count](ArrayHeap& array) {
        // Tested ahead of the cast, since a negative number would become a huge row number. A
        // value below 1 answers 0.
        return before >= 1 && array.InsertRows(static_cast<uint32_t>(before), count);
    });
}

int32_t VariableHeapStore::RemoveRows(Variable* copy, int32_t first, uint32_t count) {
    return ChangeInPlace(copy, [first, count](ArrayHeap& array) {
        return first >= 1 && array.RemoveRows(static_cast<uint32_t>(first), count);
    });
}

// The change reports success in any case, so 0 means that the copy leads to no stored array.
int32_t VariableHeapStore::DropNames(Variable* copy) {
    return ChangeInPlace(copy, [](ArrayHeap& array) {
        array.DropNames();
        return true;
    });
}

// The common course of the calls that alter an array's layout: change works on the stored array
// alone, and a heap copy takes over the outcome instead of repeating the work. The stored serial
// moves on even when change reports false.
int32_t VariableHeapStore::ChangeInPlace(Variable* copy, const std::function<bool(ArrayHeap&)>& change) {
    NoteChange();
    const WriteTarget target = FindWriteTarget(copy);
    if (target.stored == nullptr) return 0;
    // The copy lets go of the cells before the stored array changes, so that none of them is copied for
    // it, and shares them again after.
    auto* heapCopy = dynamic_cast<ArrayHeap*>(target.copy);
    if (heapCopy != nullptr) heapCopy->LetGoOfAllRows();
    const bool changed = change(*target.stored);
    target.stored->SetSerial(NextSerial());
    // Also needed after a refused change, because the copy gave up its rows beforehand.
    if (heapCopy != nullptr) heapCopy->FollowChangeOf(*target.stored);
    return changed ? 1 : 0;
}

// Finds the stored array behind a copy. The result is empty, with a null stored, when copy is no
// array, its origin is gone or no longer an array, or its name carries an index: a copy of one row
// or column is not written through. The copy's serial moves on as soon as it proves to be an
// array, even if no origin is found.
VariableHeapStore::WriteTarget VariableHeapStore::FindWriteTarget(Variable* copy) {
    auto copyArray = dynamic_cast<Array*>(copy);
    if (copyArray == nullptr) return {};
    copy->SetSerial(NextSerial());
    std::string index;
    auto stored = dynamic_cast<ArrayHeap*>(FindOrigin(*copy, index));
    if (stored == nullptr || !index.empty()) return {};
    return {stored, copyArray};
}

// Appends a row or a column, as the member pointer says, to the stored array first and then to the
// copy. If the stored array refuses, the copy is left alone and does not get ahead of it. An empty
// target answers 0.
int32_t VariableHeapStore::Grow(const WriteTarget& target, int32_t (Array::*append)()) {
    if (target.stored == nullptr || (target.stored->*append)() != 1) return 0;
    return target.copy != nullptr ? (target.copy->*append)() : 1;
}

// The name is looked up whole, without splitting off an index, so a single cell cannot be deleted
// this way. The user stays, even when this was the last variable.
int32_t VariableHeapStore::DeleteVariable(const char* name, const char* userReference) {
    NoteChange();
    UserEntry* user = FindUser(userReference);
    if (user == nullptr) return 0;
    // Remove hands back the owner, which is destroyed at the end of this statement together with
    // the variable; pointers to the stored object are invalid afterwards.
    return user->variables.Remove(NameKey(name).View()) ? 1 : 0;
}

// The hook runs while the user and its variables are still in the table. Dropping the owner that
// Remove returns then destroys them all. The key must be in the table's form, while userReference
// is what the hook is told.
void VariableHeapStore::RemoveUser(const std::string& key, const char* userReference) {
    UserReferenceRemoved(userReference);
    users_.Remove(key);
}

int32_t VariableHeapStore::DeleteUserReference(const char* userReference) {
    NoteChange();
    if (userReference == nullptr) return 0;
    std::string key = NameKey(userReference).Text();
    // Tested first, so that the removed hook runs only for a user that exists.
    if (users_.Find(key) == nullptr) return 0;
    RemoveUser(key, userReference);
    return 1;
}

// Removes users not accessed for their whole timeout. A user's own timeout of -1 stands for the
// store's default, and a resulting timeout of 0 or less means the user does not expire. With a
// timeout of 10 and a last access at 100, the user is kept at 109 and removed at 110.
int32_t VariableHeapStore::PurgeExpiredUsers() {
    NoteChange();
    uint32_t now = Now();
    std::vector<std::string> expired;
    users_.ForEach([&](UserEntry& user) {
        int32_t timeout = user.timeout == -1 ? defaultTimeout_ : user.timeout;
        if (timeout > 0 && now - user.lastAccess >= static_cast<uint32_t>(timeout))
            expired.push_back(user.key);
    });
    // Removed afterwards: the removed hook may itself change the store.
    for (const std::string& key : expired) {
        // Looked up again, as the hook of an earlier removal may already have removed this user.
        // The hook is told the key, not the spelling the user was created with.
        if (users_.Find(key)) RemoveUser(key, key.c_str());
    }
    return 1;
}

// An unknown user answers -1 and is not created.
int32_t VariableHeapStore::GetUserTimeout(const char* userReference) {
    UserEntry* user = FindUser(userReference);
    return user ? ClockUnitsToSeconds(user->timeout) : -1;
}

// Creates the user if need be, so a timeout can be set before the first variable is stored. The
// value is kept in clock units, the form PurgeExpiredUsers compares.
int32_t VariableHeapStore::SetUserTimeout(const char* userReference, int32_t seconds) {
    NoteChange();
    FindOrCreateUser(userReference)->timeout = SecondsToClockUnits(seconds);
    return 1;
}

// Restarts the user's timeout without reading a variable; an unknown user answers 0 and is not
// created.
int32_t VariableHeapStore::TouchUserReference(const char* userReference) {
    UserEntry* user = FindUser(userReference);
    if (user == nullptr) return 0;
    user->lastAccess = Now();
    return 1;
}

// Leaves the last access alone, so asking does not put off the user's expiry.
int32_t VariableHeapStore::HasUserReference(const char* userReference) {
    return FindUser(userReference) ? 1 : 0;
}

int32_t VariableHeapStore::CountVariables(const char* userReference) {
    UserEntry* user = FindUser(userReference);
    return user ? user->variables.Count() : 0;
}

int32_t VariableHeapStore::CountAllVariables() {
    int32_t count = 0;
    // Each table adds up its buckets' counters, so no variable is visited.
    users_.ForEach([&count](UserEntry& user) { count += user.variables.Count(); });
    return count;
}

int32_t VariableHeapStore::CountUserReferences() {
    // Users without variables count too, since deleting a variable does not remove its user.
    return users_.Count();
}
