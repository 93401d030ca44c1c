#pragma once

#include "foundation/ObjectArray.h"
#include "model/QuerySpecification.h"

// Numbered properties of the File action, addressed as (id, row 0) by find and replace.
namespace file_property {
inline constexpr int32_t kFileName = 210;
inline constexpr int32_t kAccess = 211;
inline constexpr int32_t kMacType = 212;
inline constexpr int32_t kMacCreator = 213;
inline constexpr int32_t kStoreVariable = 214;  // the first argument, read mode only
inline constexpr int32_t kFileNameVariable = 215;
}  // namespace file_property

// Operations of the File action, stored as the character's code.
namespace file_mode {
inline constexpr char kRead = 'r';
inline constexpr char kWrite = 'w';     // an existing file is overwritten
inline constexpr char kAppend = 'a';    // appended to an existing file
inline constexpr char kWriteNew = 'e';  // an error when the file exists
inline constexpr char kDelete = 'd';
}  // namespace file_mode

// The arguments of a File action, which the array owns.
class CArgumentArray : public COwningObjectArray<CText> {};

// The File action: reads, writes, appends to or deletes a file on the server while a request runs.
class TFileQuerySpecification : public TQuerySpecification {
  public:
    TFileQuerySpecification();

    // Read and written directly by the action editor and the File executor.
    CText fileName;  // meta tags allowed
    char mode = file_mode::kRead;
    CText access;            // read: the part of the file to read; write: the data to write
    CText fileNameVariable;  // write modes: the local variable that receives the file name used
    CText macType;
    CText macCreator;

    uint32_t GetArgumentCount() const { return arguments_.GetCount(); }
    // The n-th argument itself; null when n is not below the count.
    CText* GetArgument(uint32_t n) const { return arguments_.GetAt(n); }
    // Appends a copy of text; returns its index.
    int32_t AddArgument(const CText& text) { return arguments_.Add(new CText(text)); }

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    // The File action works without a data source.
    bool MatchesDataSource(IDataSource* dataSource, TRequestContext* context) override;
    std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                     IDataSource* dataSource) override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;

  private:
    CText* TextOfTag(uint32_t tag);
    CText* TextOfProperty(int32_t id);
    bool IsWriteMode() const;

    CArgumentArray arguments_;
};
