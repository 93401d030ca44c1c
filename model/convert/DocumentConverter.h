#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/Text.h"
#include "model/convert/ConversionMessages.h"

class CV3TagsConverter;
class TQueryDocument;
class TQuerySpecification;
struct ActionTreeNode;
struct DataSourceRecord;

// Message numbers of the document converter.
namespace conversion_message {
inline constexpr int32_t kConditionUsesAssignments = -101;
inline constexpr int32_t kSystemVariableAssigned = -102;
inline constexpr int32_t kJumpNeverTaken = -103;
inline constexpr int32_t kFieldNotConverted = -104;  // detail: the property; the text names its row
}  // namespace conversion_message

// A jump node of the document being converted, and later the Branch action that replaced it.
class V2Branch {
  public:
    explicit V2Branch(TQuerySpecification* spec) : spec(spec) {}
    virtual ~V2Branch() = default;

    // The action the jump goes to; empty when spec is none.
    void GetTargetName(CText& name) const;
    // Points the jump at name, through the class the specification actually is.
    void SetTargetName(const CText& name);

    TQuerySpecification* spec;  // not owned
};

// Rewrites a document of the previous version in memory into the current model: the texts of every
// action in the current tag syntax, an explicit data source on every database action, the HTML and the
// assignments of actions in Results, Assign and purge actions of their own, every jump node as an If
// action holding a Branch action (or a plain Branch action), every end-of-run node as a Return action,
// and no default data source left on the document. What changed is reported to the message queue.
class CV3DocumentConverter : public CConverter {
  public:
    explicit CV3DocumentConverter(MessageQueue* queue);
    ~CV3DocumentConverter() override;

    // 0 when done (also for a null document); -100 when the document is of the current version; another
    // code when an action's text property could not be walked (the document is then partly converted).
    virtual int32_t Convert(TQueryDocument* document);
    // The document's default data source as a record of a database action.
    virtual void BuildDataSourceRecord(DataSourceRecord& record) const;

  private:
    using Assignment = std::pair<TQuerySpecification*, TQuerySpecification*>;  // assign and purge action

    int32_t ConvertTexts(CV3TagsConverter& tags);
    int32_t ConvertProperties(TQuerySpecification& action, CV3TagsConverter& tags);
    void GiveDataSource(TQuerySpecification& action, const DataSourceRecord& docRecord);
    void ConvertEndOfRunNodes();
    void MoveJumpAssignments();
    void MoveAssignments();
    void ConvertJumps();
    void ClearDefaultDataSource();

    CText MakeUniqueName(const CText& name, const char* suffix);
    TQuerySpecification* MakeHtmlAction(const TQuerySpecification& action);
    Assignment MakeAssignAction(TQuerySpecification& action, bool rewriteColumns);
    TQuerySpecification* MakeIfAction(const TQuerySpecification& jump);
    TQuerySpecification* MakeBranchAction(const TQuerySpecification& jump);
    TQuerySpecification* NewAction(uint32_t typeCode, const CText& name);
    bool ConditionUsesAssignedNames(const TQuerySpecification& jump, TQuerySpecification& assign) const;

    void InsertBefore(TQuerySpecification* existing, TQuerySpecification* action);
    void InsertAfter(TQuerySpecification* existing, TQuerySpecification* action);
    void ReplaceAction(TQuerySpecification* old, TQuerySpecification* action);
    void Retarget(const CText& from, const CText& to);
    ActionTreeNode* NodeOf(TQuerySpecification* action);
    ActionTreeNode* DetachedNodeBeside(TQuerySpecification* existing, TQuerySpecification* action);

    std::vector<TQuerySpecification*> endActions_;  // not owned
    std::vector<V2Branch> jumps_;
    TQueryDocument* document_ = nullptr;
    int32_t uniqueNameCounter_ = 0;
};
