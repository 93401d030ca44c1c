#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/Text.h"
#include "model/ActionTreeCheck.h"
#include "model/ApplicationFileFormat.h"

class CSectionMap;
class TDiskFile;
class TQuerySpecification;
class TQuerySpecificationServer;
class TRequestContext;
struct ActionTreeNode;

// Numbered text properties of the document, addressed as (id, row 0) by find and replace.
namespace document_property {
inline constexpr int32_t kTitle = 11;
inline constexpr int32_t kAuthor = 12;
inline constexpr int32_t kVersionText = 13;
inline constexpr int32_t kComment = 14;
}  // namespace document_property

// An action as a save writes it: a copy that no edit changes, so that later saves and the writes under way
// can share it while the action is not edited.
using WrittenAction = std::shared_ptr<const TQuerySpecification>;
// A document's actions in file order, each naming its parent.
using WrittenActions = std::vector<WrittenAction>;

// An application file in memory: the document properties, the default data source with its logins, the
// debug and run-only flags, and the action tree, which it owns with every specification in it.
class TQueryDocument {
  public:
    TQueryDocument();
    TQueryDocument(const TQueryDocument&) = delete;
    TQueryDocument& operator=(const TQueryDocument&) = delete;

    virtual ~TQueryDocument();
    // The same document properties, default data source and tree shape, with equal actions in it.
    virtual bool IsEqual(const TQueryDocument& other) const;
    virtual int16_t ReadDocumentItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length);
    // Reads the whole file: the document items and, when a specification server is given, the action
    // tree, which is then checked. Run-only files give -50 unless allowed; a file that cannot be read
    // whole gives -503 with its fault kept; a tree that fails the check gives -510 with its refusals kept.
    virtual int16_t ReadApplicationFile(TDiskFile* file, TQuerySpecificationServer* server,
                                        TRequestContext* context, bool allowRunOnly);
    // Writes the whole file, editable or run-only; the result is the first failed write.
    virtual int16_t WriteApplicationFile(TDiskFile* file, bool runOnly);
    virtual int16_t WriteDocumentItems(TDiskFile* file, uint32_t& position, CSectionMap* map);

    // What kept the last read from taking the whole file, and the action it was found in (empty for the
    // document's own items). A fault that ends the reading without an error (an action of a newer format)
    // leaves the status 0: the server runs what it could read, the editor refuses the file.
    ReadFault GetReadFault() const { return readFault_; }
    const CText& GetReadFaultAction() const { return readFaultAction_; }
    // The actions the structure check refused in the last read.
    const std::vector<TreeRefusal>& GetTreeRefusals() const { return treeRefusals_; }

    // A document with the same items that takes over this one's action tree, leaving this one without a
    // tree: what a save writes on another thread while this document goes on being edited.
    std::unique_ptr<TQueryDocument> TakeForWriting();
    // The same, writing actions in place of the tree, which it only frees (off the thread that edits).
    std::unique_ptr<TQueryDocument> TakeForWriting(WrittenActions actions);

    // Saves to path through a temporary file in the same folder, put in place only when every write
    // succeeded: a failed save leaves the old file as it was.
    int16_t SaveApplicationFile(const CText& path, bool runOnly);

    void GetDataSourceName(CText& text) const { text = dataSourceName_; }
    void SetDataSourceName(const CText& text) { dataSourceName_ = text; }
    void GetHost(CText& text) const { text = host_; }
    void SetHost(const CText& text) { host_ = text; }
    void GetDatabase(CText& text) const { text = database_; }
    void SetDatabase(const CText& text) { database_ = text; }
    void GetUser(CText& text) const { CutAtFirstNul(user_, text); }
    void SetUser(const CText& text) { user_ = text; }
    void GetPassword(CText& text) const { CutAtFirstNul(password_, text); }
    void SetPassword(const CText& text) { password_ = text; }
    void GetDbms(CText& text) const { text = dbms_; }
    void SetDbms(const CText& text) { dbms_ = text; }
    void GetDbmsUser(CText& text) const { CutAtFirstNul(dbmsUser_, text); }
    void SetDbmsUser(const CText& text) { dbmsUser_ = text; }
    void GetDbmsPassword(CText& text) const { CutAtFirstNul(dbmsPassword_, text); }
    void SetDbmsPassword(const CText& text) { dbmsPassword_ = text; }
    void GetDatabaseUser(CText& text) const { CutAtFirstNul(databaseUser_, text); }
    void SetDatabaseUser(const CText& text) { databaseUser_ = text; }
    void GetDatabasePassword(CText& text) const { CutAtFirstNul(databasePassword_, text); }
    void SetDatabasePassword(const CText& text) { databasePassword_ = text; }
    void GetForm(CText& text) const { text = form_; }
    void SetForm(const CText& text) { form_ = text; }
    void GetAstSignature(CText& text) const { text = astSignature_; }
    void SetAstSignature(const CText& text) { astSignature_ = text; }
    void GetComment(CText& text) const { text = comment_; }
    void SetComment(const CText& text) { comment_ = text; }
    void GetAuthor(CText& text) const { text = author_; }
    void SetAuthor(const CText& text) { author_ = text; }
    void GetTitle(CText& text) const { text = title_; }
    void SetTitle(const CText& text) { title_ = text; }
    void GetVersion(CText& text) const { text = versionText_; }
    void SetVersion(const CText& text) { versionText_ = text; }
    // Kind of the default data source: 'odbc', 'oci ', 'dal ', or 'dflt' for none.
    uint32_t GetHostType() const { return hostType_; }
    void SetHostType(uint32_t type) { hostType_ = type; }
    int32_t GetVersionNumber() const { return formatVersion_; }
    int32_t GetSizeEstimate() const { return sizeEstimate_; }

    // False for a run-only document.
    bool IsDebugEnabled() const { return !runOnly_ && debug_; }
    void SetDebugEnabled(bool enabled) { debug_ = enabled; }
    bool IsRunOnly() const { return runOnly_; }

    // Kept for the server's document cache.
    int32_t GetCacheUseCount() const { return cacheUseCount_; }
    void SetCacheUseCount(int32_t count) { cacheUseCount_ = count; }
    bool IsCached() const { return cached_; }
    void SetCached(bool cached) { cached_ = cached; }

    ActionTreeNode* GetRootNode() const { return root_; }
    // Deletes the whole current tree and keeps root (may be null) as the new one.
    void SetRootNode(ActionTreeNode* root);
    // The first node in pre-order inside the subtree of start (the root when null) whose action is named
    // name, ignoring ASCII case; EndNode when none.
    ActionTreeNode* FindNodeByName(const CText& name, ActionTreeNode* start) const;

    int16_t FirstProperty(int32_t& id, int32_t& row);
    int16_t NextProperty(int32_t& id, int32_t& row);
    bool IsValidProperty(int32_t id, int32_t row);
    int16_t GetProperty(CText& text, int32_t id, int32_t row);
    int16_t SetProperty(const CText& text, int32_t id, int32_t row);

  private:
    // The document's own texts that a save writes.
    static std::span<CText TQueryDocument::* const> SavedTexts();
    // Reads the action whose head lies at offset and places it in the tree after last. stop is set when
    // the head's version ends the reading of sections.
    int16_t ReadAction(TDiskFile& file, uint32_t offset, TQuerySpecificationServer* server,
                       TRequestContext* context, ActionTreeNode*& last, bool& stop);
    bool PlaceInTree(ActionTreeNode* node, ActionTreeNode* last);
    // Keeps the fault and gives the status of a file that cannot be read whole.
    int16_t Damaged(ReadFault fault, const CText& action = CText());
    void AddToSizeEstimate(uint64_t bytes);
    // Writes the actions of the tree under root in pre-order, each naming its parent node's action as a
    // head record holds the name. With shared, an action that names its parent otherwise is written from a
    // copy; else it is renamed in place.
    int16_t WriteActions(TDiskFile* file, ActionTreeNode* root, bool shared, uint32_t& position,
                         CSectionMap& map);
    CText* TextProperty(int32_t id);
    CText* PlainTextItem(uint32_t tag);
    CText* CipherTextItem(uint32_t tag);

    int32_t formatVersion_ = 0;
    int32_t sizeEstimate_;
    uint32_t hostType_;
    CText dataSourceName_;
    CText host_;
    CText database_;
    CText user_;
    CText password_;
    CText dbms_;
    CText dbmsUser_;
    CText dbmsPassword_;
    CText databaseUser_;
    CText databasePassword_;
    CText form_;
    CText astSignature_;
    CText comment_;
    CText author_;
    CText title_;
    CText versionText_;
    ActionTreeNode* root_ = nullptr;
    // What a taken document writes in place of its tree.
    WrittenActions writtenActions_;
    bool debug_ = false;
    bool runOnly_ = false;
    int32_t cacheUseCount_ = 0;
    bool cached_ = false;
    ReadFault readFault_ = ReadFault::kNone;
    CText readFaultAction_;
    std::vector<TreeRefusal> treeRefusals_;
};
