/*
 * Frees the result rows and hands them out by index, with null for an index out of range.
 */
#include "browser/SQLQueryResultSet.h"

void CSQLResultSet::RemoveAll() {
    qDeleteAll(rows_);
    // The pointers left in the list are dead by now.
    rows_.clear();
}

const CSQLResultRow* CSQLResultSet::GetAt(int index) const {
    return index >= 0 && index < rows_.size() ? static_cast<const CSQLResultRow*>(rows_[index]) : nullptr;
}

int CSQLResultSet::GetColumnCount() const {
    const CSQLResultRow* first = GetAt(0);
    return first != nullptr ? int(first->values.size()) : 0;
}
