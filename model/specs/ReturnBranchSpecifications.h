#pragma once

#include "model/QuerySpecification.h"

// The numbered property of the Branch action, addressed as (id, row 0) by find and replace.
namespace branch_property {
inline constexpr int32_t kDestinationFile = 100;
}

// The Return action: ends the run of the current application file.
class TStopSpecification : public TQuerySpecification {
  public:
    TStopSpecification();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    void GetLabel(CText& label, CText& detail) const override;
};

// The Branch action: continues the run at another action of this file or of another one, for good or
// with return.
class TBranchSpecification : public TQuerySpecification {
  public:
    TBranchSpecification();

    // Read and written directly by the Branch editor.
    CText& DestinationAction() { return destinationAction_; }
    // The destination file as the server finds it (tags allowed); what the run and find use.
    CText& DestinationFile() { return destinationFile_; }
    // The destination file's full local path, chosen in the editor; stored relative to the file.
    CText& DestinationPath() { return destinationPath_; }
    const CText& DestinationPath() const { return destinationPath_; }
    int32_t GetReturnFlag() const { return returnFlag_; }
    void SetReturnFlag(int32_t flag) { returnFlag_ = flag; }
    // The same for every copy of the action, and never another Branch action's.
    uint64_t Identity() const { return identity_; }
    // The destination in this file, found by CheckChildren; EndNode before that or for another file.
    ActionTreeNode* GetDestinationNode() const { return destinationNode_; }

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    // Hands the return flag, destination file and destination action to the walk and returns the
    // destination node of this file.
    ActionTreeNode* NextNode(ActionTreeNode* from, TRequestContext* context,
                             BranchDestination& branch) override;
    // A destination in this file must be a child of the Branch's parent or of one of its ancestors.
    bool CheckChildren(TQueryDocument* document) override;
    void GetLabel(CText& label, CText& detail) const override;
    int16_t NextProperty(int32_t& id, int32_t& row) override;
    bool IsValidProperty(int32_t id, int32_t row) override;
    int16_t GetProperty(CText& text, int32_t id, int32_t row) override;
    int16_t SetProperty(const CText& text, int32_t id, int32_t row) override;

  private:
    CText destinationAction_;
    CText destinationFile_;
    CText destinationPath_;
    int32_t returnFlag_ = 0;
    ActionTreeNode* destinationNode_;
    uint64_t identity_;
};
