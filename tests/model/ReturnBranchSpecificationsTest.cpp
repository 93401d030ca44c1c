/*
 * Checks the branch action, which sends a run to another action or file, and the stop action,
 * which ends it. A branch is tested as stored items, as a destination looked up in a tree, and as
 * a step of the walk. Trees are built in a SpecTree, whose root is handed to a document when a
 * destination has to be found. CheckChildren then looks up the destination, and NextNode returns
 * that node, or EndNode() with the details in a BranchDestination when the branch names a file.
 */
#include <gtest/gtest.h>

#include "FlowSpecsTestSupport.h"
#include "model/ActionTreeCheck.h"
#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/QueryDocument.h"
#include "model/specs/ReturnBranchSpecifications.h"

namespace {

// Returns a raw pointer, so the caller must hand it to a tree or a smart pointer. The destination
// path is left unset.
TBranchSpecification* MakeBranch(const char* action, const char* file, int32_t returnFlag) {
    auto* branch = new TBranchSpecification();
    branch->DestinationAction() = action;
    branch->DestinationFile() = file;
    branch->SetReturnFlag(returnFlag);
    return branch;
}

// An unset destination text leaves no item, while 'iret' is written even for an empty branch.
// Comparing the items of the copy with those first written also catches differences that IsEqual
// might pass over.
TEST(TBranchSpecification, ItemsRoundTripAndOlderFolderJoinsAreMended) {
    TBranchSpecification empty;
    WrittenSpec emptyWritten(empty);
    EXPECT_EQ(emptyWritten.Tags(), "iret|push|expd|");

    std::unique_ptr<TBranchSpecification> branch(MakeBranch("Target", "other.vaf", 1));
    branch->DestinationPath() = "/srv/other.vaf";
    WrittenSpec written(*branch);
    EXPECT_EQ(written.Tags(), "iret|snam|dnam|fnam|push|expd|");
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    EXPECT_TRUE(copy->IsEqual(*branch));
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);

    // A list of two files separated by '|'. The slash after the upper-case <@APPFILEPATH> is
    // dropped on reading, while the entry with the lower-case tag keeps its slash.
    auto mended =
        ReadFromItems(FourCC("bran"), {{"dnam", TextItem("<@APPFILEPATH>/a.vaf|<@appfilepath>/b")}});
    EXPECT_EQ(Str(static_cast<TBranchSpecification&>(*mended).DestinationFile()),
              "<@APPFILEPATH>a.vaf|<@appfilepath>/b");
}

// Seen from Jump, Sibling shares its parent and Outer is a sibling of its ancestor Block, so both
// are accepted. InGroup exists but lies inside Group, which is not an ancestor of Jump. A missing
// name passes when a file is given.
TEST(TBranchSpecification, DestinationMustBeASiblingOfTheBranchOrOfAnAncestor) {
    const struct {
        const char* destination;
        const char* file;
        bool accepted;
    } cases[] = {
        {"Sibling", "", true},  {"sIBLING", "", true},  // names compare without letter case
        {"InGroup", "", false}, {"Outer", "", true},
        {"Missing", "", false}, {"Missing", "elsewhere.vaf", true},  // looked up when the action runs
    };
    for (const auto& c : cases) {
        // Root → Outer, Group (GroupBody: InGroup), Loop (Body: Jump, Sibling)
        SpecTree tree;
        tree.Add(nullptr, "Root", new TContainerSpecification());
        tree.Add(tree.root, "Outer", new TQuerySpecification());
        tree.Add(tree.root, "Group", new TGroupSpecification());
        tree.Add(tree["Group"], "GroupBody", new TContainerSpecification());
        tree.Add(tree["GroupBody"], "InGroup", new TQuerySpecification());
        tree.Add(tree.root, "Block", new TGroupSpecification());
        tree.Add(tree["Block"], "Body", new TContainerSpecification());
        auto* jump = tree.Add(tree["Body"], "Jump", MakeBranch(c.destination, c.file, 0));
        tree.Add(tree["Body"], "Sibling", new TQuerySpecification());
        TQueryDocument document;
        ActionTreeNode* root = tree.root;
        document.SetRootNode(root);
        // The document now holds the nodes. Clearing the tree's pointer leaves them with a single
        // holder.
        tree.root = nullptr;
        EXPECT_EQ(jump->CheckChildren(&document), c.accepted) << c.destination;
        // A destination in another file has no node in this document, so the node is looked at
        // just for accepted branches without a file. The comparison ignores letter case, which the
        // "sIBLING" case relies on.
        if (c.accepted && *c.file == '\0') {
            EXPECT_TRUE(jump->GetDestinationNode()->specification->Name() == CText(c.destination));
        }
        FakeRequestContext context;
        // The check as a whole returns -510, while the error logged for the branch itself is -513
        // with the action's name.
        EXPECT_EQ(CheckActionTree(nullptr, &document, &context), c.accepted ? 0 : -510);
        if (!c.accepted) {
            EXPECT_THAT(context.errors, testing::ElementsAre("-513 Jump"));
        }
    }
}

// The walk passes through Root between two children, as after Target. From Jump it goes directly
// to Target, with neither Root nor Skipped in between. Away names a file, so the walk ends there.
TEST(TBranchSpecification, NextNodeHandsTheDestinationToTheWalk) {
    SpecTree tree;
    tree.Add(nullptr, "Root", new TContainerSpecification());
    auto* jump = tree.Add(tree.root, "Jump", MakeBranch("Target", "", 1));
    tree.Add(tree.root, "Skipped", new TQuerySpecification());
    tree.Add(tree.root, "Target", new TQuerySpecification());
    auto* away = tree.Add(tree.root, "Away", MakeBranch("Start", "<@ARG f>", 0));
    TQueryDocument document;
    document.SetRootNode(tree.root);
    tree.root = nullptr;
    // Looks up and stores the node that GetDestinationNode returns later, so it comes before the
    // walk. Away needs no such call here because it names a file.
    EXPECT_TRUE(jump->CheckChildren(&document));
    EXPECT_EQ(Walk(document.GetRootNode(), nullptr), "Jump Target Root Away end");

    BranchDestination destination;
    // The file comes back as the unexpanded text <@ARG f>, so NextNode does not evaluate it.
    EXPECT_EQ(away->NextNode(nullptr, nullptr, destination), EndNode());
    EXPECT_FALSE(destination.returnFlag);
    EXPECT_EQ(Str(destination.file), "<@ARG f>");
    EXPECT_EQ(Str(destination.action), "Start");
    // The same destination object is used again, so the flag must change from false to true.
    jump->NextNode(nullptr, nullptr, destination);
    EXPECT_TRUE(destination.returnFlag);
    std::unique_ptr<TQuerySpecification> clone(jump->Clone(nullptr));
    // The clone points to the same destination node, not to a copy of it.
    EXPECT_EQ(static_cast<TBranchSpecification&>(*clone).GetDestinationNode(), jump->GetDestinationNode());
}

// The expected texts include their spaces. With no action name, the space after "to" and the one
// before "the beginning" meet, which gives two in a row, and each text ends with a space.
TEST(TBranchSpecification, DetailTextNamesTheDestination) {
    const struct {
        const char* action;
        const char* file;
        int32_t returnFlag;
        const char* detail;
    } cases[] = {
        {"Next", "", 0, "to Next without return "},
        {"", "b.vaf", 1, "to  the beginning of b.vaf with return "},
        {"Next", "b.vaf", 0, "to Next at b.vaf without return "},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TBranchSpecification> branch(MakeBranch(c.action, c.file, c.returnFlag));
        CText label, detail;
        branch->GetLabel(label, detail);
        EXPECT_EQ(Str(label), "[Branch Action] ");
        EXPECT_EQ(Str(detail), c.detail);
    }
}

// Ids 3, 4 and 5, the HTML texts of a plain action, are missing from the walk. Property 100 is the
// destination file, and -1 is the status that ends the walk.
TEST(TBranchSpecification, PropertyWalkSkipsTheHtml) {
    std::unique_ptr<TBranchSpecification> branch(MakeBranch("a", "b.vaf", 0));
    EXPECT_EQ(PropertyWalkText(*branch), "1 2 100 end -1");
    EXPECT_EQ(branch->SetProperty(CText("c.vaf"), 100, 0), 0);
    EXPECT_EQ(Str(branch->DestinationFile()), "c.vaf");
}

// The walk reaches the stop action, named "Return", and ends without going back to Root, so
// "Never" is not visited. A stop action stores no items beyond the two flags.
TEST(TStopSpecification, EndsTheRun) {
    SpecTree tree;
    tree.Add(nullptr, "Root", new TContainerSpecification());
    tree.Add(tree.root, "A", new TQuerySpecification());
    tree.Add(tree.root, "Return", new TStopSpecification());
    tree.Add(tree.root, "Never", new TQuerySpecification());
    EXPECT_EQ(Walk(tree.root, nullptr), "A Root Return end");
    TStopSpecification stop;
    EXPECT_EQ(WrittenSpec(stop).Tags(), "push|expd|");
}

}  // namespace
