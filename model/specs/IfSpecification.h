#pragma once

#include "model/QuerySpecification.h"
#include "model/specs/ConditionRows.h"

// The If action: runs its first child container (then) when its condition holds, else its second (else).
class TIfSpecification : public TQuerySpecification {
  public:
    TIfSpecification();

    void GetConditionRows(TExpressionInfoArray& rows) const { rows = condition_.rows; }
    // Replaces the rows with a copy; null changes nothing.
    void SetConditionRows(const TExpressionInfoArray* rows);
    // The condition text is read and written directly by the action editor.
    CText& ConditionText() { return condition_.text; }
    const CText& ConditionText() const { return condition_.text; }
    // Set by CheckChildren: the else container has no child, so a false condition leaves the If at once.
    bool IsElseEmpty() const { return elseEmpty_; }

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    bool CheckChildren(TQueryDocument* document) override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;
    void BeginPropertyEdits() override { condition_.BeginPropertyEdits(); }
    void EndPropertyEdits() override { condition_.EndPropertyEdits(); }

  protected:
    TIfSpecification(uint32_t typeCode, size_t objectSize);

    // The then and else containers, and nothing more; sets the else-empty flag when they fit.
    bool CheckBranchContainers();

  private:
    CCondition condition_;
    bool elseEmpty_ = false;
};

// An Else If action: an If that stands inside the else container of an If or Else If.
class TElseifSpecification : public TIfSpecification {
  public:
    TElseifSpecification();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool CheckChildren(TQueryDocument* document) override;
    void GetLabel(CText& label, CText& detail) const override;
};

// An Else action: its one container runs when the walk enters it.
class TElseSpecification : public TQuerySpecification {
  public:
    TElseSpecification();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    bool CheckChildren(TQueryDocument* document) override;
    void GetLabel(CText& label, CText& detail) const override;
};
