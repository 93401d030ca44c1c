#include <gtest/gtest.h>

#include <filesystem>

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
    EXPECT_FALSE(bytes.empty()) << "missing fixture flow.vaf";
    return bytes;
}

template <class Specification>
Specification& Action(TQueryDocument& document, const char* name) {
    ActionTreeNode* node = document.FindNodeByName(CText(name), nullptr);
    EXPECT_NE(node, EndNode()) << name;
    auto* specification = dynamic_cast<Specification*>(node->specification);
    EXPECT_NE(specification, nullptr) << name;
    return *specification;
}

TEST(CreateSpecification, MakesTheControlFlowAndOtherClasses) {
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
    Action<TStopSpecification>(document, "Done");

    const Bytes written = WrittenBytes(document);
    EXPECT_EQ(written, fixture);
    TQueryDocument again;
    ASSERT_EQ(ReadDocument(again, written), 0);
    EXPECT_EQ(WrittenBytes(again), written);
}

}  // namespace
