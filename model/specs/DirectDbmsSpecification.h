#pragma once

#include <cstdint>

#include "model/specs/SourceSpecification.h"

// Numbered text properties of the Direct DBMS action, with row 0.
namespace custom_property {
inline constexpr int32_t kSql = 140;
inline constexpr int32_t kMaxMatches = 141;
inline constexpr int32_t kStartRow = 142;
}  // namespace custom_property

// The Direct DBMS action: an SQL statement written by hand, sent to the action's data source, with the
// maximum number of rows and the first row wanted for statements that return rows.
class TCustomSpecification : public TSourceSpecification {
  public:
    TCustomSpecification();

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

    void GetSql(CText& text) const { text = sql_; }
    void SetSql(const CText* text);
    void GetMaxMatches(CText& text) const { text = maxMatches_; }
    void SetMaxMatches(const CText* text);
    void GetStartRow(CText& text) const { text = startRow_; }
    void SetStartRow(const CText& text) { startRow_ = text; }

  private:
    CText* TextMember(int32_t id);

    CText sql_;
    CText maxMatches_;
    CText startRow_;
};
