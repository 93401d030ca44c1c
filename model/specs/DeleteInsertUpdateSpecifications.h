#pragma once

#include <cstdint>

#include "model/specs/SearchSpecification.h"

// A column and the value a statement stores in it; texts of 128 bytes, no integers.
struct ValueRecord {
    char column[128];
    char value[128];        // may hold meta tags
    char nullIfEmpty[128];  // "true": an empty value is written as NULL
    char flagText[128];     // the editors write "true"; kept as it is
    char quoteValue[128];   // "true": the value is written as a quoted literal
};
static_assert(sizeof(ValueRecord) == 640);

class CValueArray : public CRecordArray<ValueRecord> {};

// Numbered text properties of Insert and Update, per value record (row from 1).
namespace value_property {
inline constexpr int32_t kValue = 71;
inline constexpr int32_t kQuoteValue = 72;
}  // namespace value_property

// The Delete action: the Search description (table, column types, WHERE criteria) and a commit flag.
class TDeleteSpecification : public TSearchSpecification {
  public:
    TDeleteSpecification();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                     IDataSource* dataSource) override;
    void GetLabel(CText& label, CText& detail) const override;

    // Whether the executor commits after a successful statement.
    uint8_t GetCommit() const { return commit_; }
    void SetCommit(int32_t flag) { commit_ = static_cast<uint8_t>(flag); }

  protected:
    TDeleteSpecification(uint32_t typeCode, size_t objectSize);

  private:
    uint8_t commit_ = 1;
};

// The Insert action: the Delete specification plus the values to store.
class TInsertSpecification : public TDeleteSpecification {
  public:
    TInsertSpecification();

    void UpgradeRecord(uint32_t tag, uint32_t oldSize, const void* oldRecord, uint32_t newSize,
                       void* newRecord) override;
    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                     IDataSource* dataSource) override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;
    const RecordLayout* RecordLayoutFor(uint32_t tag) const override;

    void GetValues(CValueArray& values) const { values = values_; }
    void SetValues(const CValueArray* values);

  protected:
    TInsertSpecification(uint32_t typeCode, size_t objectSize);

  private:
    ValueRecord* ValueAt(int32_t row);

    CValueArray values_;
};

// The Update action: the Insert specification with its own type and executor.
class TUpdateSpecification : public TInsertSpecification {
  public:
    TUpdateSpecification();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                     IDataSource* dataSource) override;
    void GetLabel(CText& label, CText& detail) const override;
};
