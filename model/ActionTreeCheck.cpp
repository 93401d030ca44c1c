/*
 * Walks a document's action tree once in pre-order and asks each specification whether it accepts
 * its children, turning a refusal into a status code for the request and the caller's list. The
 * root is tested first, and a failure there ends the check at once, since the walk needs a root to
 * start from. Later refusals do not stop the walk, so one pass collects them all.
 */
#include "model/ActionTreeCheck.h"

#include "model/ActionTree.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "model/runtime/RequestContext.h"

using namespace model_status;

namespace {

// The code reported for an action whose CheckChildren refused its place in the tree.
int16_t RefusalCode(uint32_t typeCode) {
    // The code follows the type of the action that refused, not the type of the child it refused:
    // a "grop" without its body gives kMalformedStructure, while a type not listed here gives
    // kChildNotAllowed.
    switch (typeCode) {
        case FourCC("bran"):
            return kBadBranchDestination;
        case FourCC("brek"):
            return kBreakOutsideLoop;
        case FourCC("brfa"):
        case FourCC("brtr"):
        case FourCC("forl"):
        case FourCC("goto"):
        case FourCC("grop"):
        case FourCC("if  "):
        case FourCC("igrp"):
        case FourCC("sgrp"):
        case FourCC("whil"):
            return kMalformedStructure;
        case FourCC("elif"):
        case FourCC("else"):
            return kElseWithoutIf;
        default:
            return kChildNotAllowed;
    }
}

// Tells the request and the caller's list of each refusal.
class CRefusalReport {
  public:
    CRefusalReport(TRequestContext* context, std::vector<TreeRefusal>* refusals)
        : context_(context), refusals_(refusals) {}

    void operator()(int16_t code, const CText* name) {
        if (context_ != nullptr) context_->ReportError(code, name != nullptr ? name->GetText() : nullptr);
        if (refusals_ != nullptr) refusals_->push_back({code, name != nullptr ? *name : CText()});
    }

  private:
    TRequestContext* context_;
    std::vector<TreeRefusal>* refusals_;
};

}  // namespace

int16_t CheckActionTree(TQuerySpecificationServer*, TQueryDocument* document, TRequestContext* context,
                        std::vector<TreeRefusal>* refusals) {
    CRefusalReport report(context, refusals);
    ActionTreeNode* root = document != nullptr ? document->GetRootNode() : nullptr;
    if (root == nullptr) {
        report(kNoRoot, nullptr);
        return kCorruptStructure;
    }
    // This must come before the type test below, which reads through the specification pointer.
    if (root->specification == nullptr) {
        report(kEmptyNode, nullptr);
        return kCorruptStructure;
    }
    if (root->specification->GetTypeCode() != FourCC("cntr")) {
        report(kRootNotContainer, &root->specification->Name());
        return kCorruptStructure;
    }
    int16_t result = kOk;
    // The root is visited first, so its own CheckChildren runs like that of the other nodes.
    for (ActionTreeNode* node = root; node != nullptr; node = NextSpecificationInTree(node, root)) {
        TQuerySpecification* specification = node->specification;
        if (specification == nullptr) {
            report(kEmptyNode, nullptr);
            // The specific code goes to the report; the result only records that something was
            // refused, and nothing sets it back to kOk.
            result = kCorruptStructure;
        } else if (!specification->CheckChildren(document)) {
            report(RefusalCode(specification->GetTypeCode()), &specification->Name());
            result = kCorruptStructure;
        }
    }
    return result;
}
