/*
 * Ends or redirects the walk through the action tree. The Return action answers the walk with
 * EndNode, while the Branch action answers with a node it looked up beforehand, together with the
 * file, action name and return flag of its destination. For a destination in the same file
 * CheckChildren must run before NextNode, because only CheckChildren turns the stored action name
 * into a node; until then the walk gets EndNode. Reading, writing, cloning and the numbered
 * properties handle the Branch's own members and pass the rest to the base class.
 */
#include "model/specs/ReturnBranchSpecifications.h"

#include <atomic>

#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/DiskFile.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/specs/SpecItems.h"

using namespace model_status;

TStopSpecification::TStopSpecification() : TQuerySpecification(FourCC("stop"), sizeof(TStopSpecification)) {}

TQuerySpecification* TStopSpecification::Clone(TQuerySpecification* target) const {
    return TQuerySpecification::Clone(target != nullptr ? target : new TStopSpecification());
}

ActionTreeNode* TStopSpecification::NextNode(ActionTreeNode*, TRequestContext*, BranchDestination&) {
    return EndNode();
}

void TStopSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Return Action] ";
    detail = "";
}

TBranchSpecification::TBranchSpecification()
    : TQuerySpecification(FourCC("bran"), sizeof(TBranchSpecification)), destinationNode_(EndNode()) {
    // The counter is shared by all threads, so the increment is atomic. It starts at 0 and is
    // raised before use, so the first Branch gets 1 and 0 is not handed out.
    static std::atomic<uint64_t> made{0};
    identity_ = ++made;
}

// A target passed in must already be a Branch, since the cast is unchecked. Copying identity_
// replaces the number that the target's constructor drew, which is how a copy stays recognisable
// as the same action.
TQuerySpecification* TBranchSpecification::Clone(TQuerySpecification* target) const {
    auto* copy = static_cast<TBranchSpecification*>(target != nullptr ? target : new TBranchSpecification());
    copy->destinationAction_ = destinationAction_;
    copy->destinationFile_ = destinationFile_;
    copy->returnFlag_ = returnFlag_;
    copy->destinationNode_ = destinationNode_;
    copy->destinationPath_ = destinationPath_;
    copy->identity_ = identity_;
    return TQuerySpecification::Clone(copy);
}

// The resolved node and the identity are left out on purpose of the comparison: two Branch actions
// are equal when their stored settings are, wherever they sit and whichever was made first.
bool TBranchSpecification::IsEqual(const TQuerySpecification& other) const {
    if (!TQuerySpecification::IsEqual(other)) return false;
    const auto& branch = static_cast<const TBranchSpecification&>(other);
    return destinationAction_.EqualCase(branch.destinationAction_, true) &&
           destinationFile_.EqualCase(branch.destinationFile_, true) &&
           destinationPath_.EqualCase(branch.destinationPath_, true) && returnFlag_ == branch.returnFlag_;
}

int16_t TBranchSpecification::ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    switch (tag) {
        case FourCC("dnam"): {
            // The replacement changes "<@APPFILEPATH>/next" to "<@APPFILEPATH>next", and runs only
            // after a successful read.
            const int16_t status = ReadTextMember(*file, tag, offset, length, destinationFile_);
            // Older files joined the application's folder and the file name with a slash.
            if (status == kOk) destinationFile_.ReplaceAllCase("<@APPFILEPATH>/", "<@APPFILEPATH>");
            return status;
        }
        case FourCC("fnam"):
            return ReadTextMember(*file, tag, offset, length, destinationPath_);
        case FourCC("iret"):
            return file->ReadLong(tag, offset, length, returnFlag_);
        case FourCC("snam"):
            return ReadTextMember(*file, tag, offset, length, destinationAction_);
        default:
            return TQuerySpecification::ReadItem(file, tag, offset, length);
    }
}

// The position is passed by reference from one item to the next, and a failed item does not stop
// the later ones. Neither identity_ nor destinationNode_ is stored: the constructor draws the
// first and CheckChildren finds the second.
int16_t TBranchSpecification::WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    status.Note(WriteLongItem(*file, FourCC("iret"), position, *map, returnFlag_));
    status.Note(WriteTextItem(*file, FourCC("snam"), position, *map, destinationAction_));
    status.Note(WriteTextItem(*file, FourCC("dnam"), position, *map, destinationFile_));
    status.Note(WriteTextItem(*file, FourCC("fnam"), position, *map, destinationPath_));
    status.Note(TQuerySpecification::WriteItems(file, position, map));
    return status.Get();
}

ActionTreeNode* TBranchSpecification::NextNode(ActionTreeNode*, TRequestContext*, BranchDestination& branch) {
    branch.returnFlag = returnFlag_ != 0;
    branch.file = destinationFile_;
    branch.action = destinationAction_;
    return destinationNode_;
}

// Resolves the destination name and tells whether the Branch may go there. The node found is
// stored before the checks, so a false result does not mean that destinationNode_ was left as it
// was.
bool TBranchSpecification::CheckChildren(TQueryDocument* document) {
    if (!destinationFile_.IsEmpty()) return true;  // looked up when the action runs
    const ActionTreeNode* node = GetTreeNode();
    if (document == nullptr || node == nullptr) return false;
    ActionTreeNode* destination = document->FindNodeByName(destinationAction_, nullptr);
    destinationNode_ = destination;
    if (destination == EndNode() || node->IsRoot()) return false;
    // Climbs from the Branch's parent to the root, looking for the destination's parent. A Branch
    // inside a group under the root may reach its siblings and the root's children, but not an
    // action inside a neighbouring group. The match is tested before the root test, otherwise
    // destinations directly under the root would be refused.
    for (const ActionTreeNode* p = node->parent;; p = p->parent) {
        if (p == destination->parent) return true;
        if (p->IsRoot()) return false;
    }
}

// With action "Login", file "users" and flag 1 the detail is "to Login at users with return ";
// without a file it is "to Login with return ".
void TBranchSpecification::GetLabel(CText& label, CText& detail) const {
    label = "[Branch Action] ";
    detail = "to ";
    if (destinationFile_.IsEmpty()) {
        detail += destinationAction_;
    } else if (destinationAction_.IsEmpty()) {
        detail += " the beginning of ";
        detail += destinationFile_;
    } else {
        detail += destinationAction_;
        detail += " at ";
        detail += destinationFile_;
    }
    detail += returnFlag_ != 0 ? " with return " : " without return ";
}

int16_t TBranchSpecification::NextProperty(int32_t& id, int32_t& row) {
    // Only the name, the comment and the destination file are searched: a Branch shows no HTML.
    if (id == action_property::kComment) {
        id = branch_property::kDestinationFile;
        row = 0;
        return kOk;
    }
    // Here kFailed marks the end of the sequence, not an error.
    if (id == branch_property::kDestinationFile) return kFailed;
    return TQuerySpecification::NextProperty(id, row);
}

bool TBranchSpecification::IsValidProperty(int32_t id, int32_t row) {
    return id == branch_property::kDestinationFile || TQuerySpecification::IsValidProperty(id, row);
}

int16_t TBranchSpecification::GetProperty(CText& text, int32_t id, int32_t row) {
    if (id != branch_property::kDestinationFile) return TQuerySpecification::GetProperty(text, id, row);
    text = destinationFile_;
    return kOk;
}

int16_t TBranchSpecification::SetProperty(const CText& text, int32_t id, int32_t row) {
    if (id != branch_property::kDestinationFile) return TQuerySpecification::SetProperty(text, id, row);
    destinationFile_ = text;
    return kOk;
}
