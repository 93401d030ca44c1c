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

void Report(TRequestContext* context, int16_t code, const CText* name) {
    if (context != nullptr) context->ReportError(code, name != nullptr ? name->GetText() : nullptr);
}

}  // namespace

int16_t CheckActionTree(TQuerySpecificationServer*, TQueryDocument* document, TRequestContext* context) {
    ActionTreeNode* root = document != nullptr ? document->GetRootNode() : nullptr;
    if (root == nullptr) {
        Report(context, kNoRoot, nullptr);
        return kCorruptStructure;
    }
    if (root->specification == nullptr) {
        Report(context, kEmptyNode, nullptr);
        return kCorruptStructure;
    }
    if (root->specification->GetTypeCode() != FourCC("cntr")) {
        Report(context, kRootNotContainer, &root->specification->Name());
        return kCorruptStructure;
    }
    int16_t result = kOk;
    for (ActionTreeNode* node = root; node != nullptr; node = NextSpecificationInTree(node, root)) {
        TQuerySpecification* specification = node->specification;
        if (specification == nullptr) {
            Report(context, kEmptyNode, nullptr);
            result = kCorruptStructure;
        } else if (!specification->CheckChildren(document)) {
            Report(context, RefusalCode(specification->GetTypeCode()), &specification->Name());
            result = kCorruptStructure;
        }
    }
    return result;
}
