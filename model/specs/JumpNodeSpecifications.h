#pragma once

#include "model/QuerySpecification.h"

inline constexpr uint32_t kComparisonFieldSize = 128;

// The comparison of a jump node as the file stores it: three NUL-terminated fields of 128 bytes.
struct ComparisonRecord {
    char operatorCode[kComparisonFieldSize];  // iseq, isnt, gthn, gteq, lthn, lteq (any case) or empty
    char left[kComparisonFieldSize];          // meta tags allowed; may be enclosed in quotes
    char right[kComparisonFieldSize];
};
static_assert(sizeof(ComparisonRecord) == 384);

// The unconditional jump of the previous version's application files; the reader makes it for 'goto'
// and the converter turns it into the current actions. Its subclasses jump on a comparison.
class TControlFlowSpecification : public TQuerySpecification {
  public:
    TControlFlowSpecification();

    void GetTargetName(CText& name) const { name = targetName_; }
    // Null changes nothing.
    void SetTargetName(const CText* name);
    void GetComparison(ComparisonRecord& comparison) const { comparison = comparison_; }
    void SetComparison(const ComparisonRecord& comparison) { comparison_ = comparison; }
    // The node found by CheckChildren; EndNode before that.
    ActionTreeNode* GetTargetNode() const { return targetNode_; }

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    // The target (EndNode for an empty target name) when Test answers true, else the parent.
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    bool CheckChildren(TQueryDocument* document) override;

    // True when the jump is taken.
    virtual bool Test(TRequestContext* context);

  protected:
    TControlFlowSpecification(uint32_t typeCode, size_t objectSize);

    // The operator code with its meta tags expanded, lower-cased; "none" when it expands to nothing.
    uint32_t ExpandedOperator(TRequestContext* context) const;
    // The comparison of the operands by the operator; always set, or no operator, answers true at once.
    bool Compare(TRequestContext* context, uint32_t code, bool always) const;
    virtual TControlFlowSpecification* NewOfSameClass() const;

  private:
    CText targetName_;
    ComparisonRecord comparison_{};
    ActionTreeNode* targetNode_;
};

// A jump taken when its comparison holds.
class TBranchTrueSpecification : public TControlFlowSpecification {
  public:
    TBranchTrueSpecification();

    bool Test(TRequestContext* context) override;

  protected:
    TControlFlowSpecification* NewOfSameClass() const override;
};

// A jump taken when its comparison does not hold.
class TBranchFalseSpecification : public TControlFlowSpecification {
  public:
    TBranchFalseSpecification();

    bool Test(TRequestContext* context) override;

  protected:
    TControlFlowSpecification* NewOfSameClass() const override;
};
