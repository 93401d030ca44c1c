/*
 * These tests follow an action from its type code to a checked tree and an opened application
 * document. They first build actions by code, then hang actions that refuse their place under a
 * root to see which error each type reports. The last part opens documents through the server,
 * from a memory image supplied by a mocked request or from disk, and looks at what is reported and
 * what remains of the tree after a failure.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AppFileTestSupport.h"
#include "model/ActionTree.h"
#include "model/ActionTreeCheck.h"
#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/SpecificationFactory.h"
#include "model/SpecificationServer.h"

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::IsNull;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrEq;

TEST(CreateSpecification, MakesTheClassOfATypeCode) {
    // The expected type stands beside the code because the two can differ: "glob" yields an action
    // whose type code is "null", whereas the unknown "zzzz" keeps its own.
    const struct {
        const char* code;
        uint32_t type;
        bool container;
        bool group;
        const char* label;
    } cases[] = {
        {"cntr", FourCC("cntr"), true, false, "[Results Action] "},
        {"grop", FourCC("grop"), false, true, "[Results Action] "},
        {"null", FourCC("null"), false, false, "[Results Action] "},
        {"glob", FourCC("null"), false, false, "[Results Action] "},
        {"adll", FourCC("adll"), false, false, "[DLL External Action] "},
        {"jvvt", FourCC("jvvt"), false, false, "[Java External Action] "},
        // A code of no known class keeps itself, so the action is saved as it was read.
        {"zzzz", FourCC("zzzz"), false, false, "[Results Action] "},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TQuerySpecification> specification(CreateSpecification(CText(c.code).ToFourCC()));
        ASSERT_NE(specification, nullptr);
        EXPECT_EQ(specification->GetTypeCode(), c.type) << c.code;
        EXPECT_EQ(specification->IsContainer(), c.container) << c.code;
        EXPECT_EQ(specification->IsGroup(), c.group) << c.code;
        // The detail starts non-empty, so the check below proves that GetLabel clears it rather
        // than leaving it untouched.
        CText label, detail("x");
        specification->GetLabel(label, detail);
        EXPECT_EQ(Str(label), c.label) << c.code;
        EXPECT_TRUE(detail.IsEmpty());
        // The clone belongs to the caller, like the action from CreateSpecification. It must give
        // the same label and compare equal to its source.
        std::unique_ptr<TQuerySpecification> copy(specification->Clone(nullptr));
        copy->GetLabel(label, detail);
        EXPECT_EQ(Str(label), c.label) << c.code;
        EXPECT_TRUE(copy->IsEqual(*specification)) << c.code;
    }
    std::unique_ptr<TQuerySpecification> results(CreateSpecification(FourCC("null")));
    // The label cannot tell this class from others, as several codes share "[Results Action] ", so
    // the class itself is checked.
    EXPECT_NE(dynamic_cast<TNullSpecification*>(results.get()), nullptr);
}

// An action of any type code that refuses its place in the tree.
class RefusingSpecification : public TQuerySpecification {
  public:
    explicit RefusingSpecification(uint32_t type)
        : TQuerySpecification(type, sizeof(RefusingSpecification)) {}
    // Refuses whatever the type code is, which leaves that code as the one thing deciding which
    // error is reported.
    bool CheckChildren(TQueryDocument*) override { return false; }
};

// A document whose tree is a root container holding the given actions.
void HangUnderRoot(TQueryDocument& document, std::initializer_list<TQuerySpecification*> actions) {
    // Pass freshly allocated actions: each goes into a node of the tree the document then holds,
    // and the tests do not delete them. Node and action are linked both ways, the node pointing to
    // its action and SetTreeNode pointing back.
    auto* root = new ActionTreeNode(new TContainerSpecification());
    root->specification->SetTreeNode(root);
    for (TQuerySpecification* action : actions) {
        auto* node = new ActionTreeNode(action);
        action->SetTreeNode(node);
        AppendChildNode(root, node);
    }
    document.SetRootNode(root);
}

TEST(CheckActionTree, ReportsTheCodeOfEachRefusedActionsType) {
    // Branch and break have codes of their own, the listed group, loop, condition and goto types
    // share -512, and "elif" and "else" share -515. The ordinary actions "srch" and "null" get
    // -511.
    const struct {
        const char* type;
        int32_t code;
    } cases[] = {
        {"bran", -513}, {"brek", -514}, {"brfa", -512}, {"brtr", -512}, {"forl", -512},
        {"goto", -512}, {"grop", -512}, {"if  ", -512}, {"igrp", -512}, {"sgrp", -512},
        {"whil", -512}, {"elif", -515}, {"else", -515}, {"srch", -511}, {"null", -511},
    };
    for (const auto& c : cases) {
        TQueryDocument document;
        auto* refused = new RefusingSpecification(CText(c.type).ToFourCC());
        refused->SetName(CText("Refused"));
        HangUnderRoot(document, {refused});
        MockRequestContext context;
        EXPECT_CALL(context, ReportError(c.code, StrEq("Refused")));
        // The specific code goes to the context, while the return value is the general -510
        // whatever the type.
        EXPECT_EQ(CheckActionTree(nullptr, &document, &context), -510) << c.type;
    }
}

TEST(CheckActionTree, EveryRefusalIsReportedAndSummedUp) {
    TQueryDocument document;
    auto* first = new RefusingSpecification(FourCC("srch"));
    first->SetName(CText("One"));
    auto* second = new RefusingSpecification(FourCC("else"));
    second->SetName(CText("Two"));
    // The accepted action in the middle and the second refusal show that the check goes on after
    // the first: One and Two are both reported, yet the return value is a single -510.
    HangUnderRoot(document, {first, new TQuerySpecification(), second});
    MockRequestContext context;
    EXPECT_CALL(context, ReportError(-511, StrEq("One")));
    EXPECT_CALL(context, ReportError(-515, StrEq("Two")));
    EXPECT_EQ(CheckActionTree(nullptr, &document, &context), -510);
    EXPECT_EQ(CheckActionTree(nullptr, &document, nullptr), -510);  // the editor gets the summary only
}

TEST(CheckActionTree, RootMustBeAContainer) {
    // One context serves all four documents. Each report is expected once, so a repeated or
    // additional one, even from the good tree at the end, fails the test.
    MockRequestContext context;
    TQueryDocument noTree;
    // Neither a missing root nor a root node without an action has a name to report, so the detail
    // is null for -520 and -521. A root of the wrong type does have one, and -522 carries "Top".
    EXPECT_CALL(context, ReportError(-520, IsNull()));
    EXPECT_EQ(CheckActionTree(nullptr, &noTree, &context), -510);

    TQueryDocument empty;
    empty.SetRootNode(new ActionTreeNode());
    EXPECT_CALL(context, ReportError(-521, IsNull()));
    EXPECT_EQ(CheckActionTree(nullptr, &empty, &context), -510);

    TQueryDocument group;
    auto* root = new ActionTreeNode(new TGroupSpecification());
    root->specification->SetName(CText("Top"));
    group.SetRootNode(root);
    EXPECT_CALL(context, ReportError(-522, StrEq("Top")));
    EXPECT_EQ(CheckActionTree(nullptr, &group, &context), -510);

    TQueryDocument good;
    // A plain action under a container root passes, and the result is 0 with nothing reported.
    HangUnderRoot(good, {new TQuerySpecification()});
    EXPECT_EQ(CheckActionTree(nullptr, &good, &context), 0);
}

// Hands the bytes over as the request's memory image of every path.
void SupplyImage(MockRequestContext& context, const Bytes& bytes) {
    EXPECT_CALL(context, HasFileReader()).WillRepeatedly(Return(true));
    // WillOnce demands exactly one read. The bytes are captured by copy because callers pass a
    // temporary that is gone by the time the read happens. The image is allocated with malloc and
    // handed over through the reference, with its length beside it.
    EXPECT_CALL(context, ReadFileData(_, _, _))
        .WillOnce([bytes](const CText&, uint8_t*& image, int32_t& length) {
            image = static_cast<uint8_t*>(malloc(bytes.size()));
            memcpy(image, bytes.data(), bytes.size());
            length = static_cast<int32_t>(bytes.size());
            return true;
        });
}

TEST(TQuerySpecificationServer, OpensTheRequestsMemoryImageWithoutTouchingTheDisk) {
    TQuerySpecificationServer server(0);
    NiceMock<MockRequestContext> context;
    SupplyImage(context, Fixture("shop-run-only.vaf"));
    // The path names a folder not meant to exist, so a document can only have come from the
    // supplied image.
    std::unique_ptr<TQueryDocument> document(
        server.OpenApplicationDocument(CText("/nowhere/app.vaf"), &context));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsRunOnly());
    EXPECT_NE(document->GetRootNode(), nullptr);
}

TEST(TQuerySpecificationServer, FailuresAreReportedAndCorruptTreesDropped) {
    TQuerySpecificationServer server(0);
    {
        // Each block has a context of its own, whose expectations are verified when the block
        // ends.
        NiceMock<MockRequestContext> context;
        SupplyImage(context, Fixture("previous-version.vaf"));
        EXPECT_CALL(context, ReportError(-5, IsNull()));
        EXPECT_EQ(server.OpenApplicationDocument(CText("old.qry"), &context), nullptr);
    }
    {
        // A file that cannot be read whole is not loaded.
        NiceMock<MockRequestContext> context;
        SupplyImage(context, Fixture("lost-parent.vaf"));
        EXPECT_CALL(context, ReportError(-503, IsNull()));
        EXPECT_EQ(server.OpenApplicationDocument(CText("lost.vaf"), &context), nullptr);
    }
    {
        // A tree the check refuses is reported action by action, and dropped.
        NiceMock<MockRequestContext> context;
        SupplyImage(context, Fixture("tree-check-refusals.vaf"));
        // These are the codes for "bran" and "brek" in the table above. The summary -510 is not
        // reported: such a call would match neither expectation and fail.
        EXPECT_CALL(context, ReportError(-513, StrEq("Jump")));
        EXPECT_CALL(context, ReportError(-514, StrEq("Stop")));
        std::unique_ptr<TQueryDocument> document(server.OpenApplicationDocument(CText("refused.vaf"), &context));
        ASSERT_NE(document, nullptr);
        // Unlike the two failures before, the document itself is returned; only its tree is gone,
        // so a caller has to test the root as well as the pointer.
        EXPECT_EQ(document->GetRootNode(), nullptr);
    }
    {
        NiceMock<MockRequestContext> context;
        // A missing file gives null without any report. No image is supplied, and the mock's
        // default answer to HasFileReader is false.
        EXPECT_CALL(context, ReportError(_, _)).Times(0);
        EXPECT_EQ(server.OpenApplicationDocument(CText("/nowhere/missing.vaf"), &context), nullptr);
    }
    TemporaryFolder folder;
    WriteFileBytes(folder / "app.vaf", Fixture("minimal.vaf"));
    // Opening from disk also works with no context at all.
    std::unique_ptr<TQueryDocument> fromDisk(
        server.OpenApplicationDocument(CText((folder / "app.vaf").c_str()), nullptr));
    ASSERT_NE(fromDisk, nullptr);
    EXPECT_NE(fromDisk->GetRootNode(), nullptr);
}

}  // namespace
