#pragma once

#include "model/QuerySpecification.h"
#include "model/specs/ConditionRows.h"

// Numbered properties of the For Loop, addressed as (id, row 0) by find and replace.
namespace for_property {
inline constexpr int32_t kLoopVariable = 160;
inline constexpr int32_t kStart = 161;
inline constexpr int32_t kEnd = 162;
inline constexpr int32_t kIncrement = 163;
}  // namespace for_property

// The For Loop action: counts a variable of the "local" scope from start to end by sign x increment and
// runs its body container once for each value.
class TForSpecification : public TQuerySpecification {
  public:
    TForSpecification();

    // The five members are read and written directly by the action editor.
    CText& Start() { return start_; }
    CText& End() { return end_; }
    CText& Increment() { return increment_; }
    CText& LoopVariable() { return loopVariable_; }
    // The variable the server's walk counts in: the loop variable, or for an unnamed one the name the
    // structure check gave it.
    const CText& RunVariable() const { return loopVariable_.IsEmpty() ? generatedVariable_ : loopVariable_; }
    int32_t GetSign() const { return sign_; }
    void SetSign(int32_t sign) { sign_ = sign; }

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    // Also gives an unnamed loop variable a run-time name, "__loop_var" and a number from a process-wide
    // counter; the name is the walk's only, never stored, so a file keeps its empty loop variable.
    bool CheckChildren(TQueryDocument* document) override;
    bool IsLoop() const override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;

  private:
    CText* TextProperty(int32_t id);

    CText start_;
    int32_t sign_ = 1;
    CText increment_;
    CText end_;
    CText loopVariable_;
    CText generatedVariable_;
};

// The While Loop action: runs its body container while its condition holds, tested before every pass.
class TWhileSpecification : public TQuerySpecification {
  public:
    TWhileSpecification();

    void GetConditionRows(TExpressionInfoArray& rows) const { rows = condition_.rows; }
    void SetConditionRows(const TExpressionInfoArray* rows);
    CText& ConditionText() { return condition_.text; }
    const CText& ConditionText() const { return condition_.text; }

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    bool CheckChildren(TQueryDocument* document) override;
    bool IsLoop() const override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;
    void BeginPropertyEdits() override { condition_.BeginPropertyEdits(); }
    void EndPropertyEdits() override { condition_.EndPropertyEdits(); }

  private:
    CCondition condition_;
};

// The Break action: leaves the nearest enclosing loop or Group, or the one its label names.
class TBreakSpecification : public TQuerySpecification {
  public:
    TBreakSpecification();

    CText& LoopLabel() { return loopLabel_; }
    // The loop or Group found by CheckChildren; EndNode before that.
    ActionTreeNode* GetTargetNode() const { return target_; }

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    bool CheckChildren(TQueryDocument* document) override;
    void GetLabel(CText& label, CText& detail) const override;

  private:
    CText loopLabel_;
    ActionTreeNode* target_;
};
