/*
 * Checks control-flow and related actions: creation by type code, reading a stored flow, and
 * writing it back unchanged. The fixture test reads a whole document, looks up actions by name
 * with Action and compares their fields and resolved targets before writing the bytes again. The
 * last test works on single actions instead, feeding them items in a given order to show that
 * reading, cloning and setting one value preserve what was stored.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "FlowSpecsTestSupport.h"
#include "model/FourCC.h"
#include "model/specs/AssignSpecification.h"
#include "model/specs/ExternalSpecifications.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/JumpNodeSpecifications.h"
#include "model/specs/LoopSpecifications.h"
#include "model/specs/MailSpecification.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "model/specs/ScriptSpecification.h"

namespace {

Bytes FlowFixture() {
    const Bytes bytes = ReadFileBytes(std::filesystem::path(VESSA_FIXTURES_DIR) / "flow-specs" / "flow.vaf");
    // Google Test's ASSERT macros need a void function, so a missing file only records a failure
    // here and the empty bytes go on to the caller.
    EXPECT_FALSE(bytes.empty()) << "missing fixture flow.vaf";
    return bytes;
}

template <class Specification>
Specification& Action(TQueryDocument& document, const char* name) {
    // A name that is not found gives EndNode(), not null. The reference returned below points into
    // the document's tree, so it must not outlive the document.
    ActionTreeNode* node = document.FindNodeByName(CText(name), nullptr);
    EXPECT_NE(node, EndNode()) << name;
    auto* specification = dynamic_cast<Specification*>(node->specification);
    EXPECT_NE(specification, nullptr) << name;
    return *specification;
}

TEST(CreateSpecification, MakesTheControlFlowAndOtherClasses) {
    // A code has four characters, hence the spaces in the if row. The goto, brfa and brtr rows
    // share a label, so the label alone does not identify a type.
    const struct {
        const char* code;
        const char* label;
    } cases[] = {
        {"aevt", "[External Action] "},   {"asgn", "[Assign Action] "},  {"bran", "[Branch Action] "},
        {"brek", "[Break Action] "},      {"brfa", "[Results Action] "}, {"brtr", "[Results Action] "},
        {"elif", "[ElseIf Action] "},     {"else", "[Else Action] "},    {"flvt", "[File Action] "},
        {"forl", "[For Loop Action] "},   {"goto", "[Results Action] "}, {"if  ", "[If Action] "},
        {"mail", "[Mail Action] "},       {"scrp", "[Script Action] "},  {"stop", "[Return Action] "},
        {"whil", "[While Loop Action] "},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TQuerySpecification> made(CreateSpecification(CText(c.code).ToFourCC()));
        EXPECT_EQ(made->GetTypeCode(), CText(c.code).ToFourCC()) << c.code;
        CText label, detail;
        made->GetLabel(label, detail);
        EXPECT_EQ(Str(label), c.label);
        std::unique_ptr<TQuerySpecification> clone(made->Clone(nullptr));
        // Comparing dynamic types catches a class that inherits Clone and so returns an instance
        // of its base.
        EXPECT_EQ(typeid(*clone), typeid(*made)) << c.code;
        EXPECT_TRUE(clone->IsEqual(*made)) << c.code;
    }
}

TEST(FlowDocument, FixtureReadsAndWritesBackByteForByte) {
    const Bytes fixture = FlowFixture();
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, fixture), 0);

    EXPECT_EQ(Str(Action<TIfSpecification>(document, "Check").ConditionText()),
              "('<@ARG a>'='1') AND (!LEN('b'))");
    EXPECT_FALSE(ConditionTextDiffers(
        [&] {
            TExpressionInfoArray rows;
            Action<TIfSpecification>(document, "Check").GetConditionRows(rows);
            return rows;
        }(),
        Action<TIfSpecification>(document, "Check").ConditionText()));
    EXPECT_FALSE(Action<TElseifSpecification>(document, "Check2").IsElseEmpty());
    EXPECT_EQ(Str(Action<TForSpecification>(document, "Count").End()), "<@ARG n>");
    // Targets are compared as node pointers, so this holds only if the stored reference resolves
    // to the node in this same document.
    EXPECT_EQ(Action<TBreakSpecification>(document, "Stop").GetTargetNode(),
              document.FindNodeByName(CText("Count"), nullptr));
    EXPECT_EQ(Action<TAssignSpecification>(document, "Set").GetAssignItems().GetCount(), 2u);
    EXPECT_TRUE(Action<TScriptSpecification>(document, "Js").GetBlockFlag());
    EXPECT_EQ(Action<TExternalQuerySpecification>(document, "Ext").GetKind(), FourCC("aevx"));
    EXPECT_EQ(Action<TBranchSpecification>(document, "Jump").GetDestinationNode(),
              document.FindNodeByName(CText("Set"), nullptr));
    EXPECT_EQ(Str(Action<TEmailSpecification>(document, "Send").to), "<@ARG to>");
    EXPECT_EQ(Action<TFileQuerySpecification>(document, "Save").GetArgumentCount(), 1u);
    EXPECT_EQ(Action<TControlFlowSpecification>(document, "Old").GetTargetNode(),
              document.FindNodeByName(CText("Set"), nullptr));
    // Called only for the checks inside Action: the node exists and has this class.
    Action<TStopSpecification>(document, "Done");

    // Writing comes after the lookups, so equal bytes also show that the getters above changed
    // nothing that is stored.
    const Bytes written = WrittenBytes(document);
    EXPECT_EQ(written, fixture);
    TQueryDocument again;
    ASSERT_EQ(ReadDocument(again, written), 0);
    EXPECT_EQ(WrittenBytes(again), written);
}

using Items = std::vector<std::pair<std::string, Bytes>>;

// The items of the action written alone, in their order.
Items WrittenItems(TQuerySpecification& specification) {
    return WrittenSpec(specification).items;
}

// An action read from a file writes back the items it held, in the order it held them: a number the
// reader supplies for an absent item stays absent until it is set.
TEST(FlowDocument, ReadActionsWriteBackTheirItemsAsStored) {
    // In each row, set gives a value to one item missing from stored, and setTag names the item
    // that must then appear. The row with a blok of 0 has neither: an explicit zero is kept like
    // any other stored value.
    const struct {
        const char* type;
        Items stored;
        std::function<void(TQuerySpecification&)> set;
        const char* setTag;
    } cases[] = {
        {"scrp",
         {{"cmnt", TextItem("note")}, {"scrp", TextItem("x = 1;")}, {"pare", TextItem("Main")}},
         [](TQuerySpecification& s) { static_cast<TScriptSpecification&>(s).SetBlockFlag(true); },
         "blok"},
        {"scrp",
         {{"blok", Long(0)},
          {"pare", TextItem("Main")},
          {"scrp", TextItem("y")},
          {"flav", Long(FourCC("jscr"))}},
         nullptr,
         nullptr},
        {"flvt",
         {{"pare", TextItem("Main")}, {"flnm", TextItem("out.txt")}, {"push", Long(1)}},
         [](TQuerySpecification& s) { static_cast<TFileQuerySpecification&>(s).mode = file_mode::kDelete; },
         "flmd"},
        {"jvvt",
         {{"port", TextItem("99")}, {"name", TextItem("Cls")}, {"pare", TextItem("Main")}},
         [](TQuerySpecification& s) { s.SetExpandedFlag(1); },
         "expd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<TQuerySpecification> read = ReadFromItems(CText(c.type).ToFourCC(), c.stored);
        EXPECT_EQ(WrittenItems(*read), c.stored);
        // The clone is taken before set runs, so it must carry over the stored order and the
        // absent items as well as the values.
        std::unique_ptr<TQuerySpecification> copy(read->Clone(nullptr));
        EXPECT_EQ(WrittenItems(*copy), c.stored) << "a copy writes as the original";
        if (c.set == nullptr) continue;
        c.set(*read);
        Items expected = c.stored;
        const Items written = WrittenItems(*read);
        // The size check has to stop the test first: std::equal walks written for the length of
        // expected and would run past the end of a shorter list.
        ASSERT_EQ(written.size(), expected.size() + 1);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.begin())) << "stored items first";
        // The new item goes last, even where a fresh action would place it earlier. In the flvt
        // row three stored items become four, with flmd after push, although a fresh file action
        // writes flmd first.
        EXPECT_EQ(written.back().first, c.setTag) << "a value set is written";
    }
}

}  // namespace
