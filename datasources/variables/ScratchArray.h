#pragma once
// An array variable of a store of its own, attached to a data source while the object lives in place of
// the data source's own array, which is attached again afterwards: for rows a data source reads for itself.

#include <memory>

#include "datasources/DataSource.h"
#include "datasources/variables/VariableHeapStore.h"

class TScratchArray {
  public:
    explicit TScratchArray(TDataSource& source) : source_(source), callers_(source.GetAttachedArray()) {
        store_.mutex.Lock();
        store_.GetOrCreateArray(&array_, "name1", "user1", 0, 0);
        store_.mutex.Unlock();
        source_.AttachArray(static_cast<Array*>(array_.get()));
    }
    ~TScratchArray() {
        source_.AttachArray(callers_);
        array_.reset();
        store_.mutex.Lock();
        store_.DeleteVariable("name1", "user1");
        store_.mutex.Unlock();
    }
    TScratchArray(const TScratchArray&) = delete;
    TScratchArray& operator=(const TScratchArray&) = delete;

    bool IsReady() const { return array_ != nullptr; }

  private:
    TDataSource& source_;
    Array* callers_;
    VariableHeapStore store_{-1};
    std::unique_ptr<Variable> array_;
};
