/*
 * Checks in which order container and group specifications hand on control, and which children a
 * node accepts. The tests build small trees by hand and ask each node's specification for the next
 * node, telling it where the walk came from. Walk turns that route into a text of names, so an
 * expected route can be read from left to right. The Break test calls NextNode directly, because
 * there the answer hinges on the node the walk came from.
 */
#include <gtest/gtest.h>

#include <string>

#include "AppFileTestSupport.h"
#include "model/ActionTree.h"
#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"

namespace {

// A tree built by hand; deleting it deletes every specification.
class Tree {
  public:
    ~Tree() { DeleteActionTree(root); }

    // Links node and specification in both directions, since the walk goes from a specification
    // back to its place in the tree. A null parent makes the node the root, so a tree takes one
    // such call: a second would drop the first root without deleting it.
    ActionTreeNode* Add(ActionTreeNode* parent, TQuerySpecification* specification, const char* name) {
        specification->SetName(CText(name));
        auto* node = new ActionTreeNode(specification);
        specification->SetTreeNode(node);
        if (parent == nullptr) {
            root = node;
        } else {
            AppendChildNode(parent, node);
        }
        return node;
    }

    ActionTreeNode* root = nullptr;
};

// Runs the server's walk from the root as the engine does: each node is asked for the next one, with the
// node the walk came from. Gives the names visited until EndNode.
std::string Walk(ActionTreeNode* root) {
    std::string visited;
    BranchDestination branch;
    ActionTreeNode* from = root;
    ActionTreeNode* at = root;
    // The limit turns a walk that circles for ever into a failed comparison instead of a hanging
    // test.
    for (int steps = 0; steps < 50; ++steps) {
        // The origin lets a container tell a first entry from the return of a child. At the start
        // it is the root itself, which leads to the first child.
        ActionTreeNode* next = at->specification->NextNode(from, nullptr, branch);
        if (next == EndNode()) return visited + "end";
        visited += Str(next->specification->Name()) + " ";
        from = at;
        at = next;
    }
    return visited + "(no end)";
}

TEST(TContainerSpecification, RootRunsItsChildrenThenEnds) {
    Tree tree;
    ActionTreeNode* root = tree.Add(nullptr, new TContainerSpecification(), "root");
    tree.Add(root, new TQuerySpecification(), "A");
    tree.Add(root, new TQuerySpecification(), "B");
    // The root shows up again after each child because a plain action returns to its parent, which
    // then picks the next child or ends. The start itself is not recorded.
    EXPECT_EQ(Walk(root), "A root B root end");

    Tree empty;
    empty.Add(nullptr, new TContainerSpecification(), "root");
    EXPECT_EQ(Walk(empty.root), "end");
}

TEST(TGroupSpecification, RunsItsBodyThenReturnsToItsParent) {
    Tree tree;
    ActionTreeNode* root = tree.Add(nullptr, new TContainerSpecification(), "root");
    ActionTreeNode* group = tree.Add(root, new TGroupSpecification(), "G");
    ActionTreeNode* body = tree.Add(group, new TContainerSpecification(), "C");
    tree.Add(body, new TQuerySpecification(), "A");
    tree.Add(root, new TQuerySpecification(), "After");
    // G is visited twice: coming from root it enters its body C, and coming back from C it returns
    // to root.
    EXPECT_EQ(Walk(root), "G C A C G root After root end");
}

// Stands in for the Break action, which only needs its type code here.
class BreakDouble : public TQuerySpecification {
  public:
    BreakDouble() : TQuerySpecification(FourCC("brek"), sizeof(BreakDouble)) {}
};

TEST(TGroupSpecification, BreakLeavesTheGroup) {
    Tree tree;
    ActionTreeNode* root = tree.Add(nullptr, new TContainerSpecification(), "root");
    ActionTreeNode* group = tree.Add(root, new TGroupSpecification(), "G");
    ActionTreeNode* body = tree.Add(group, new TContainerSpecification(), "C");
    ActionTreeNode* breakNode = tree.Add(body, new BreakDouble(), "Break");
    tree.Add(body, new TQuerySpecification(), "Skipped");
    BranchDestination branch;
    // The same group gives two answers: arriving from the Break node it leaves for its parent,
    // arriving from the parent it enters the body.
    EXPECT_EQ(group->specification->NextNode(breakNode, nullptr, branch), root);
    EXPECT_EQ(group->specification->NextNode(root, nullptr, branch), body);
}

TEST(TGroupSpecification, NeedsABodyContainerAsFirstChild) {
    Tree tree;
    ActionTreeNode* root = tree.Add(nullptr, new TContainerSpecification(), "root");
    ActionTreeNode* bare = tree.Add(root, new TGroupSpecification(), "bare");
    ActionTreeNode* wrong = tree.Add(root, new TGroupSpecification(), "wrong");
    ActionTreeNode* action = tree.Add(wrong, new TQuerySpecification(), "action");
    // A container in second place does not help; the body has to be the first child.
    tree.Add(wrong, new TContainerSpecification(), "late body");
    ActionTreeNode* good = tree.Add(root, new TGroupSpecification(), "good");
    tree.Add(good, new TContainerSpecification(), "body");
    EXPECT_FALSE(bare->specification->CheckChildren(nullptr));
    EXPECT_FALSE(wrong->specification->CheckChildren(nullptr));
    EXPECT_TRUE(good->specification->CheckChildren(nullptr));
    // The root passes although two of its groups fail, so a check covers a node's own children and
    // goes no deeper.
    EXPECT_TRUE(root->specification->CheckChildren(nullptr));
    EXPECT_TRUE(action->specification->CheckChildren(nullptr));
    tree.Add(action, new TQuerySpecification(), "child");
    EXPECT_FALSE(action->specification->CheckChildren(nullptr));  // a plain action takes no child
}

}  // namespace
