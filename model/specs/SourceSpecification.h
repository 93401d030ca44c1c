#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Text.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"

class CDynamicArray;
class TQueryDocument;
struct RecordLayout;

// The kind that defers to the application file's default data source.
inline constexpr uint32_t kDefaultDataSourceKind = FourCC("dflt");

// Numbered text properties of the logins of database actions, with row 0.
namespace source_property {
inline constexpr int32_t kUser = 20;
inline constexpr int32_t kPassword = 21;
}  // namespace source_property

// The data source of a database action: its kind and texts, with the design-time logins and the logins
// used on the server (deployment).
struct DataSourceRecord {
    uint32_t kind = kDefaultDataSourceKind;
    CText dataSourceName;
    CText host;
    CText database;
    CText user;
    CText password;
    CText dbms;
    CText dbmsUser;
    CText dbmsPassword;
    CText databaseUser;
    CText databasePassword;
    CText deploymentUser;
    CText deploymentPassword;
    CText deploymentDbmsUser;
    CText deploymentDbmsPassword;
    CText deploymentDatabaseUser;
    CText deploymentDatabasePassword;

    // The kind and every text but the data-source name, exactly.
    bool IsEqual(const DataSourceRecord& other) const;
};

// Base of every action that talks to a database: the specification base plus a data-source record. While
// the kind is 'dflt' the resolved getters answer the document's default data source instead of the
// record; the setters always write the record.
class TSourceSpecification : public TQuerySpecification {
  public:
    TSourceSpecification();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    std::unique_ptr<IDataSource> CreateDataSource(TRequestContext* context) override;
    bool MatchesDataSource(IDataSource* dataSource, TRequestContext* context) override;
    void DataSourceHook(IDataSource* dataSource, TRequestContext* context) override;
    void GetLabel(CText& label, CText& detail) const override;
    // Resolves a 'dflt' record first, so that it no longer follows the document.
    DataSourceRecord* GetDataSourceRecord() override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;

    // The layout of the records of one of the class's record-list items; null for other tags.
    virtual const RecordLayout* RecordLayoutFor(uint32_t tag) const;

    // The kind; with resolve set, a 'dflt' kind gives the document's.
    uint32_t GetDataSourceType(bool resolve) const;
    void SetDataSourceType(uint32_t kind) { record_.kind = kind; }

    void GetDataSourceName(CText& text) const { Resolved(&DataSourceRecord::dataSourceName, text); }
    void GetHost(CText& text) const { Resolved(&DataSourceRecord::host, text); }
    void GetDatabase(CText& text) const { Resolved(&DataSourceRecord::database, text); }
    void GetUser(CText& text) const { Resolved(&DataSourceRecord::user, text); }
    void GetPassword(CText& text) const { Resolved(&DataSourceRecord::password, text); }
    void GetDbms(CText& text) const { Resolved(&DataSourceRecord::dbms, text); }
    void GetDbmsUser(CText& text) const { Resolved(&DataSourceRecord::dbmsUser, text); }
    void GetDbmsPassword(CText& text) const { Resolved(&DataSourceRecord::dbmsPassword, text); }
    void GetDatabaseUser(CText& text) const { Resolved(&DataSourceRecord::databaseUser, text); }
    void GetDatabasePassword(CText& text) const { Resolved(&DataSourceRecord::databasePassword, text); }
    void GetDeploymentUser(CText& text) const;
    void GetDeploymentPassword(CText& text) const;
    void GetDeploymentDbmsUser(CText& text) const;
    void GetDeploymentDbmsPassword(CText& text) const;
    void GetDeploymentDatabaseUser(CText& text) const;
    void GetDeploymentDatabasePassword(CText& text) const;

    void SetDataSourceName(const CText& text) { record_.dataSourceName = text; }
    void SetHost(const CText& text) { record_.host = text; }
    void SetDatabase(const CText& text) { record_.database = text; }
    void SetDbms(const CText& text) { record_.dbms = text; }
    // Logins are cut at their first NUL.
    void SetUser(const CText& text) { SetLogin(record_.user, text); }
    void SetPassword(const CText& text) { SetLogin(record_.password, text); }
    void SetDbmsUser(const CText& text) { SetLogin(record_.dbmsUser, text); }
    void SetDbmsPassword(const CText& text) { SetLogin(record_.dbmsPassword, text); }
    void SetDatabaseUser(const CText& text) { SetLogin(record_.databaseUser, text); }
    void SetDatabasePassword(const CText& text) { SetLogin(record_.databasePassword, text); }
    void SetDeploymentUser(const CText& text) { SetLogin(record_.deploymentUser, text); }
    void SetDeploymentPassword(const CText& text) { SetLogin(record_.deploymentPassword, text); }
    void SetDeploymentDbmsUser(const CText& text) { SetLogin(record_.deploymentDbmsUser, text); }
    void SetDeploymentDbmsPassword(const CText& text) { SetLogin(record_.deploymentDbmsPassword, text); }
    void SetDeploymentDatabaseUser(const CText& text) { SetLogin(record_.deploymentDatabaseUser, text); }
    void SetDeploymentDatabasePassword(const CText& text) {
        SetLogin(record_.deploymentDatabasePassword, text);
    }

    void SetDataSourceRecord(const DataSourceRecord& record) { record_ = record; }
    // The record as stored, a 'dflt' kind included.
    const DataSourceRecord& GetStoredDataSourceRecord() const { return record_; }
    // Stores the document's values that are not empty in the record and takes the document's kind.
    void ResolveDefaultDataSource();

  protected:
    TSourceSpecification(uint32_t typeCode, size_t objectSize);

    // A record-list item: a big-endian count, then the records in the layout of RecordLayoutFor(tag).
    int16_t ReadRecordArray(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length,
                            CDynamicArray& array);
    int16_t WriteRecordArray(TDiskFile& file, uint32_t tag, uint32_t& position, CSectionMap& map,
                             const CDynamicArray& array) const;

  private:
    // Whether the kind defers to the document's default data source, whose values the resolved getters give.
    bool FollowsDocument() const;
    void Resolved(CText DataSourceRecord::*member, CText& text) const;
    static void SetLogin(CText& member, const CText& text);
    // The resolved login with its meta tags expanded for the request; true when the expansion changed it.
    bool ExpandedLogin(TRequestContext* context, CText& user, CText& password) const;

    DataSourceRecord record_;
};
