#pragma once

#include "model/QuerySpecification.h"

// Numbered properties of the Mail action, addressed as (id, row 0) by find and replace.
namespace mail_property {
inline constexpr int32_t kFrom = 170;
inline constexpr int32_t kTo = 171;
inline constexpr int32_t kCc = 172;
inline constexpr int32_t kBcc = 173;
inline constexpr int32_t kSubject = 174;
inline constexpr int32_t kBody = 175;
}  // namespace mail_property

// The Mail action: sends a message through an SMTP server while a request runs. Every text may hold meta
// tags; the mail executor expands them.
class TEmailSpecification : public TQuerySpecification {
  public:
    TEmailSpecification();

    // Read and written directly by the action editor and the mail executor.
    CText server;
    CText port;
    CText from;
    CText to;
    CText cc;
    CText bcc;
    CText subject;
    CText body;

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    std::unique_ptr<IDataSource> CreateDataSource(TRequestContext* context) override;
    // Only a mail data source serves the action.
    bool MatchesDataSource(IDataSource* dataSource, TRequestContext* context) override;
    std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                     IDataSource* dataSource) override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;

  private:
    struct Member {
        uint32_t tag;
        int32_t property;  // 0: not searched
        CText TEmailSpecification::*text;
    };
    // The eight texts in the order they are written.
    static const Member kMembers[8];

    CText* TextOfTag(uint32_t tag);
    CText* TextOfProperty(int32_t id);
};
