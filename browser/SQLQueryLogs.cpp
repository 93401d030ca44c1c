/*
 * Keeps the last 50 lines in a list that is overwritten in place once it is full.
 */
#include "browser/SQLQueryLogs.h"

void CSQLQueryLogs::Add(const QString& line) {
    if (lines_.isEmpty()) oldest_ = 0;
    newest_ = (newest_ + 1) % kCapacity;
    if (newest_ < lines_.size())
        lines_[newest_] = line;
    else
        lines_.append(line);
    if (lines_.size() == kCapacity && oldest_ == newest_) oldest_ = (oldest_ + 1) % kCapacity;
}

bool CSQLQueryLogs::GetLine(int32_t index, QString& text) const {
    text.clear();
    if (oldest_ < 0) return false;
    text = lines_.value((oldest_ + index) % kCapacity);
    return true;
}
