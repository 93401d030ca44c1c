#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The running log of the SQL Query tool: a ring that keeps the newest lines, oldest first. A line may
// itself hold line breaks (CR LF).
class CSQLQueryLogs {
  public:
    static constexpr int32_t kCapacity = 50;

    void Add(const QString& line);
    // Line 0 is the oldest; false, with an empty text, while the log is empty.
    bool GetLine(int32_t index, QString& text) const;
    int32_t GetCount() const { return int32_t(lines_.size()); }

  private:
    QStringList lines_;
    int32_t newest_ = -1;
    int32_t oldest_ = -1;
};
