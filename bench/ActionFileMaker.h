#pragma once

// An application file of many actions as the save benchmarks write it: a root container holding Groups, each
// with a body of eight Results actions that carry a page and an assignment.

#include <string>

#include "foundation/Text.h"
#include "model/ActionTree.h"
#include "model/ContainerSpecification.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"

inline ActionTreeNode* AddBenchAction(ActionTreeNode* parent, TQuerySpecification* specification, int number) {
    specification->SetName(CText(("Action" + std::to_string(number)).c_str()));
    specification->SetResultsHtml(CText("<p>Hello <@ARG name>, here are your <@VAR count> items.</p>"));
    CGlobalAssignmentArray pairs;
    pairs.Add(CText("count"), CText(std::to_string(number).c_str()));
    specification->SetAssignments(pairs);
    auto* node = new ActionTreeNode(specification);
    if (parent != nullptr) AppendChildNode(parent, node);
    return node;
}

inline void FillBenchDocument(TQueryDocument& document, int actions) {
    ActionTreeNode* root = AddBenchAction(nullptr, new TContainerSpecification(), 0);
    int made = 1;
    while (made < actions) {
        ActionTreeNode* group = AddBenchAction(root, new TGroupSpecification(), made++);
        ActionTreeNode* body = AddBenchAction(group, new TContainerSpecification(), made++);
        for (int i = 0; i < 8 && made < actions; ++i) AddBenchAction(body, new TQuerySpecification(), made++);
    }
    document.SetRootNode(root);
}
