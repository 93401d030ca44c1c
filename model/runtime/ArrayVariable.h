#pragma once

#include <cstdint>

class IVariableStore;

// The engine's array variable (rows by columns) as the model sees it. The model only reads cells and
// reaches the store that holds the variable; it never changes cells except through that store.
class Array {
  public:
    virtual ~Array() = default;

    // The characters of the cell at (row, column) and their count in bytes; null and 0 outside the array.
    virtual const char* GetCellText(int32_t row, int32_t column) = 0;
    virtual int32_t GetCellLength(int32_t row, int32_t column) = 0;
    // The store that holds the variable.
    virtual IVariableStore* GetStore() = 0;
};

// A store of variables. Its mutex serialises every change of its variables: every call below except Lock
// is made while holding it, so that other requests sharing the store see either none or all of a change.
class IVariableStore {
  public:
    virtual ~IVariableStore() = default;

    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Adds one column or one row to an array variable; the store may replace the variable object.
    virtual void AddArrayColumn(Array*& variable) = 0;
    virtual void AddArrayRow(Array*& variable) = 0;
    // Stores length bytes of text in the cell at (row, column), counted from 1; 3 when the variable is not
    // an array or the cell lies outside it.
    virtual int32_t SetArrayCell(Array* variable, int32_t row, int32_t column, const char* text,
                                 uint32_t length) = 0;
};

// Holds a store's lock for a scope.
class CVariableStoreLock {
  public:
    explicit CVariableStoreLock(IVariableStore& store) : store_(store) { store_.Lock(); }
    ~CVariableStoreLock() { store_.Unlock(); }
    CVariableStoreLock(const CVariableStoreLock&) = delete;
    CVariableStoreLock& operator=(const CVariableStoreLock&) = delete;

  private:
    IVariableStore& store_;
};
