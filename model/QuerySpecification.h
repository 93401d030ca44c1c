#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Text.h"

class CActionMatch;
class CSearchEngine;
class CSectionMap;
class IDataSource;
class IQueryGenerator;
class TDiskFile;
class TQueryDocument;
class TRequestContext;
struct ActionTreeNode;
struct DataSourceRecord;
struct HeadRecord;

// One variable assignment attached to an action.
struct AssignmentPair {
    CText name;
    CText value;
};

// The ordered assignment pairs of an action. The pairs own their texts.
class CGlobalAssignmentArray {
  public:
    uint32_t GetCount() const { return static_cast<uint32_t>(pairs_.size()); }
    const AssignmentPair* GetAt(uint32_t index) const {
        return index < pairs_.size() ? &pairs_[index] : nullptr;
    }
    void Add(const CText& name, const CText& value) { pairs_.push_back({name, value}); }
    void FreeAll() { pairs_.clear(); }
    // The same pairs in the same order, names and values exactly.
    bool IsEqual(const CGlobalAssignmentArray& other) const;

  private:
    std::vector<AssignmentPair> pairs_;
};

// What NextNode hands the run-time walk besides the next node; only the Branch action sets it.
struct BranchDestination {
    bool returnFlag = false;
    CText file;
    CText action;
};

// Numbered text properties of every action, addressed as (id, row 0) by find and replace.
namespace action_property {
inline constexpr int32_t kName = 1;
inline constexpr int32_t kComment = 2;
inline constexpr int32_t kResultsHtml = 3;
inline constexpr int32_t kNoResultsHtml = 4;
inline constexpr int32_t kErrorHtml = 5;
}  // namespace action_property

// Base of every action specification, and itself the Results action: what every action has (name,
// parent name, type code, the three HTML texts, comment, assignments, push and expanded flags), read and
// written as tagged items of the application file, and the operations that the file reader and writer,
// the structure check, the editor, find and replace and the server's run-time walk call on any action.
class TQuerySpecification {
  public:
    TQuerySpecification();
    TQuerySpecification(const TQuerySpecification&) = delete;
    TQuerySpecification& operator=(const TQuerySpecification&) = delete;

    // Converts a record of an older layout; the classes with record arrays replace it.
    virtual void UpgradeRecord(uint32_t tag, uint32_t oldSize, const void* oldRecord, uint32_t newSize,
                               void* newRecord);
    virtual ~TQuerySpecification();
    // Copies this action into target, or into a new specification of the same class when target is null;
    // returns target. Pairs are appended to target's own.
    virtual TQuerySpecification* Clone(TQuerySpecification* target) const;
    virtual int32_t GetSizeEstimate() const;
    virtual bool IsEqual(const TQuerySpecification& other) const;
    // Reads the action's items through the section map of its head record.
    virtual int16_t Read(TDiskFile* file, const HeadRecord& head);
    virtual int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length);
    // Writes the items and the section map at position, advancing it, and fills the head record; the
    // result is the first failed write.
    virtual int16_t Write(TDiskFile* file, uint32_t& position, HeadRecord& head) const;
    virtual int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const;
    // Server side: the action's data source (null: it needs none), owned by the caller.
    virtual std::unique_ptr<IDataSource> CreateDataSource(TRequestContext* context);
    virtual bool MatchesDataSource(IDataSource* dataSource, TRequestContext* context);
    virtual void DataSourceHook(IDataSource* dataSource, TRequestContext* context);
    // The action's executor (null: it has none), owned by the caller.
    virtual std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                             IDataSource* dataSource);
    // The node the server's walk runs next after arriving here from `from`; EndNode ends the walk.
    virtual ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                                     BranchDestination& branch);
    // Whether the children (and for some classes the ancestors) of this action's node fit it.
    virtual bool CheckChildren(TQueryDocument* document);
    virtual bool IsContainer() const;
    virtual bool IsGroup() const;
    virtual bool IsLoop() const;
    virtual void GetLabel(CText& label, CText& detail) const;
    virtual DataSourceRecord* GetDataSourceRecord();
    // The walk over the numbered text properties: 0 and the property, -1 at the end, -2 for an unknown id.
    virtual int16_t FirstProperty(int32_t& id, int32_t& row);
    virtual int16_t NextProperty(int32_t& id, int32_t& row);
    virtual bool IsValidProperty(int32_t id, int32_t row);
    virtual int16_t GetProperty(CText& text, int32_t id, int32_t row);
    // Stores text in the very field GetProperty reads, so that it reads back as given: kOk. A field that
    // cannot hold the text whole refuses it and keeps its own (kFailed); an id or row that names no property
    // answers kUnknownProperty.
    virtual int16_t SetProperty(const CText& text, int32_t id, int32_t row);
    // Around a run of SetProperty calls (Replace All): a property made from others may be made once, at
    // the end, instead of after every write. Reading properties in between reads them as they stand.
    virtual void BeginPropertyEdits() {}
    virtual void EndPropertyEdits() {}

    // Find and replace over the properties of this action with the attached search engine.
    int16_t FindInProperties(CActionMatch& match, int32_t id, int32_t row, int32_t start);
    int16_t FindInNextProperties(CActionMatch& match, int32_t extra);
    // Replaces match and every later match; replaced, when given, counts the replacements stored (a
    // property that refuses its new text keeps its own, and its replacements do not count).
    int16_t ReplaceAllInProperties(CActionMatch& match, int32_t* replaced = nullptr);
    void SetSearchEngine(CSearchEngine* engine);
    void ClearSearchEngine();

    void GetName(CText& name) const { name = name_; }
    void SetName(const CText& name) { name_ = name; }
    const CText& Name() const { return name_; }
    void GetParentName(CText& name) const { name = parentName_; }
    void SetParentName(const CText& name) { parentName_ = name; }
    const CText& ParentName() const { return parentName_; }
    void GetResultsHtml(CText& html) const { html = resultsHtml_; }
    void SetResultsHtml(const CText& html) { resultsHtml_ = html; }
    void GetNoResultsHtml(CText& html) const { html = noResultsHtml_; }
    void SetNoResultsHtml(const CText& html) { noResultsHtml_ = html; }
    void GetErrorHtml(CText& html) const { html = errorHtml_; }
    void SetErrorHtml(const CText& html) { errorHtml_ = html; }
    void GetComment(CText& comment) const { comment = comment_; }
    void SetComment(const CText& comment) { comment_ = comment; }
    void GetAssignments(CGlobalAssignmentArray& assignments) const { assignments = assignments_; }
    void SetAssignments(const CGlobalAssignmentArray& assignments) { assignments_ = assignments; }
    uint32_t GetTypeCode() const { return typeCode_; }
    int32_t GetFormatVersion() const { return formatVersion_; }
    uint8_t GetPushFlag() const { return pushFlag_; }
    void SetPushFlag(uint8_t flag) { pushFlag_ = flag != 0; }
    uint8_t GetExpandedFlag() const { return expandedFlag_; }
    void SetExpandedFlag(uint8_t flag) { expandedFlag_ = flag != 0; }
    ActionTreeNode* GetTreeNode() const { return treeNode_; }
    void SetTreeNode(ActionTreeNode* node) { treeNode_ = node; }
    TQueryDocument* GetDocument() const { return document_; }
    void SetDocument(TQueryDocument* document) { document_ = document; }

  protected:
    // For subclasses: their type code and their own object size, where the size estimate starts.
    TQuerySpecification(uint32_t typeCode, size_t objectSize);

    void AddToSizeEstimate(uint64_t bytes);
    // Whether a writer writes the item: always for a specification made here or an item that holds other
    // than what the reader supplies for it when absent; else only when the file it was read from held it.
    // A default the reader supplied so stays absent on save.
    bool WritesItem(uint32_t tag, bool holdsReaderDefault) const;

  private:
    // Notes an item read from the file; the list keeps the order the file stored them in.
    void NoteItemRead(uint32_t tag);
    int16_t ReadAssignments(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length);
    std::vector<uint8_t> AssignmentItem(uint32_t valueSize) const;
    CText* TextProperty(int32_t id);

    CText resultsHtml_;
    CText noResultsHtml_;
    CText errorHtml_;
    CText comment_;
    CGlobalAssignmentArray assignments_;
    int32_t formatVersion_ = 0;
    int32_t sizeEstimate_;
    CText name_;
    uint32_t typeCode_;
    uint8_t pushFlag_ = 0;
    CText parentName_;
    uint8_t expandedFlag_ = 0;
    TQueryDocument* document_ = nullptr;
    ActionTreeNode* treeNode_ = nullptr;
    CSearchEngine* searchEngine_ = nullptr;
    std::vector<uint32_t> itemsRead_;
};
