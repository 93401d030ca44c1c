/*
 * Checks the lookup tables and the action item through small tables of cases, without starting the
 * program. Kinds are turned into type numbers, type numbers into command ids, images and new
 * specifications, and some images then depend on the state of the specification passed along. The
 * item tests put a specification into a CActionItem and read back what the item derives from it:
 * attribute bits, data source name, earlier names and an independent clone. A specification handed
 * to an item is not deleted by the test afterwards.
 */
#include "actions/ActionItem.h"
#include "actions/ActionTypes.h"
#include "model/FourCC.h"
#include "model/QuerySpecification.h"
#include "model/SpecificationFactory.h"
#include "model/specs/ExternalSpecifications.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/SourceSpecification.h"
#include "model/specs/TransactionSpecifications.h"

#include <gtest/gtest.h>

namespace {

TEST(ActionTypes, KindsMapToTypes) {
    const struct {
        const char* kind;
        // Several kinds may share one type: the unknown "zzzz" gives 8 just as "null" and "cntr"
        // do, and "aevt", "adll" and "jvvt" all give 12.
        int32_t type;
    } cases[] = {
        {"srch", 1},  {"bgnt", 6},  {"null", 8},  {"cntr", 8},  {"zzzz", 8},  {"if  ", 15},
        {"elif", 16}, {"aevt", 12}, {"adll", 12}, {"jvvt", 12}, {"stop", 22}, {"igrp", 24},
    };
    for (const auto& c : cases) {
        // FourCC is given an array of five chars here, while the table holds plain pointers, so
        // the pointer is viewed as such an array. This holds because each kind literal has four
        // characters and its terminator; a shorter one such as "if" must be padded with spaces, or
        // the read would run past its end.
        const char(&kind)[5] = *reinterpret_cast<const char(*)[5]>(c.kind);
        EXPECT_EQ(ActionTypeFromKind(FourCC(kind)), c.type) << c.kind;
    }
}

TEST(ActionTypes, TableGivesEveryTypeItsFacts) {
    for (int32_t type = kFirstActionType; type <= kLastActionType; ++type) {
        const ActionTypeInfo* info = FindActionType(type);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->type, type);
        // Command ids run parallel to the types: type 1 has 32821 and type 24 has 32844.
        EXPECT_EQ(info->commandId, 32820 + type);
        // Since several kinds can lead to one type, the kind kept in the table has to be one that
        // maps back to the same type.
        EXPECT_EQ(ActionTypeFromKind(info->kind), type);
    }
    // 0 and 25 lie just outside the table on either side and must give null rather than a
    // neighbouring entry.
    EXPECT_EQ(FindActionType(0), nullptr);
    EXPECT_EQ(FindActionType(25), nullptr);
    EXPECT_EQ(ActionTypeImage(kRootActionType), 0);
    EXPECT_EQ(ActionTypeImage(21), 52);
    EXPECT_EQ(NewSpecificationForType(kRootActionType), nullptr);
}

TEST(ActionTypes, ANewExternalActionCallsALibraryWithABlankEvent) {
    std::unique_ptr<TQuerySpecification> specification(NewSpecificationForType(action_type::kExternal));
    auto* external = dynamic_cast<TExternalQuerySpecification*>(specification.get());
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->GetEventClass(), FourCC("    "));
    EXPECT_EQ(external->GetEventId(), FourCC("    "));
    EXPECT_EQ(external->GetKind(), FourCC("exev"));
}

TEST(ActionTypes, EndTransactionAndFileImagesFollowTheirSpecification) {
    TTransCloseSpecification end;
    // The image of type 7 depends on the end action: 16 for a fresh specification, 18 once the end
    // action is 2, and 14 when there is no specification to ask.
    EXPECT_EQ(ActionImage(7, &end), 16);
    end.SetEndAction(2);
    EXPECT_EQ(ActionImage(7, &end), 18);
    EXPECT_EQ(ActionImage(7, nullptr), 14);
    const struct {
        char mode;
        // Writing, appending and 'e' share image 28, and the unknown mode 'x' falls back to 24.
        int32_t image;
    } cases[] = {{'r', 26}, {'w', 28}, {'a', 28}, {'e', 28}, {'d', 30}, {'x', 24}};
    for (const auto& c : cases) {
        TFileQuerySpecification file;
        file.mode = c.mode;
        EXPECT_EQ(ActionImage(10, &file), c.image) << c.mode;
    }
}

TEST(ActionItem, TypeNamesComeFromTheStringTable) {
    const struct {
        int32_t type;
        bool found;
        const char* name;
    } cases[] = {{1, true, "Search"}, {24, true, "New_Record_Builder"}, {0, false, ""}, {25, false, ""}};
    for (const auto& c : cases) {
        CActionItem item(c.type, "x");
        // The name starts filled so that a failed lookup has to clear it: types 0 and 25 must
        // return false and also leave an empty string.
        QString name = "left over";
        EXPECT_EQ(item.GetTypeName(name), c.found) << c.type;
        EXPECT_EQ(name, c.name) << c.type;
    }
}

TEST(ActionItem, PositionNamesKeepTheirPreviousValueOnlyOnChange) {
    CActionItem item(8, "a");
    item.SetParentName("G");
    item.SetParentName("H");
    // Setting "H" a second time is no change. If the setter copied the current name on each call,
    // the previous name would now be "H" instead of "G".
    item.SetParentName("H");
    EXPECT_EQ(item.GetParentName(), "H");
    EXPECT_EQ(item.GetPreviousParentName(), "G");
    item.Rename("b");
    EXPECT_EQ(item.GetPreviousName(), "a");
}

TEST(ActionItem, AttributesFollowTheSpecificationExceptAssignResults) {
    const struct {
        int32_t type;
        bool push;
        // The results text gives bit 1, the error text bit 4 and the push flag bit 8, while the
        // empty no-results text adds nothing. Type 8 therefore has 1 + 4 = 5, or 13 with push;
        // type 13 has the same texts but keeps just the 4.
        uint16_t bits;
    } cases[] = {{8, false, 1 | 4}, {13, false, 4}, {8, true, 1 | 4 | 8}};
    for (const auto& c : cases) {
        auto* specification = CreateSpecification(FourCC("null"));
        specification->SetResultsHtml(CText("<p>"));
        specification->SetNoResultsHtml(CText(""));
        specification->SetErrorHtml(CText("oops"));
        specification->SetPushFlag(c.push ? 1 : 0);
        CActionItem item(c.type, "x");
        item.SetSpecification(specification);
        EXPECT_EQ(item.GetAttributeBits(), c.bits) << c.type;
    }
}

TEST(ActionItem, DataSourceNameOnlyForOwnDataSources) {
    const struct {
        int32_t type;
        const char* kind;
        // A name comes back when the type uses a data source and the kind is not "dflt". The
        // record holds "shop" in all three rows, so an empty result shows that the item held it
        // back.
        const char* name;
    } cases[] = {{1, "odbc", "shop"}, {1, "dflt", ""}, {8, "odbc", ""}};
    for (const auto& c : cases) {
        TQuerySpecification* specification = CreateSpecification(FourCC("srch"));
        DataSourceRecord* record = specification->GetDataSourceRecord();
        ASSERT_NE(record, nullptr);
        record->kind = CText(c.kind).ToFourCC();
        record->dataSourceName = CText("shop");
        CActionItem item(c.type, "x");
        item.SetSpecification(specification);
        EXPECT_EQ(item.GetDataSourceName(), c.name) << c.type << " " << c.kind;
    }
}

TEST(ActionItem, CloneIsIndependentAndWithoutWindows) {
    CActionItem item(14, "G");
    item.SetSpecification(CreateSpecification(FourCC("grop")));
    item.AddContainer(CreateSpecification(FourCC("cntr")));
    item.GetContainer(0)->SetName(CText("ContainerSpecif__4"));
    item.SetParentName("P");
    CActionWindow window(0);
    item.SetEditorWindow(&window);

    const std::unique_ptr<CActionItem> copy = item.Clone();
    EXPECT_EQ(copy->GetEditorWindow(), nullptr);
    EXPECT_EQ(copy->GetParentName(), "P");
    ASSERT_EQ(copy->GetContainerCount(), 1);
    // Different pointers show that the clone has its own container and specification; renaming the
    // copy's container below then must not reach the original.
    EXPECT_NE(copy->GetContainer(0), item.GetContainer(0));
    EXPECT_NE(copy->GetSpecification(), item.GetSpecification());
    copy->GetContainer(0)->SetName(CText("changed"));
    EXPECT_EQ(item.GetContainer(0)->Name(), CText("ContainerSpecif__4"));
    EXPECT_EQ(copy->GetContainer(1), nullptr);
}

}  // namespace

TEST(ActionItemSpecification, HandingBackTheHeldSpecificationKeepsIt) {
    CActionItem item(action_type::kBranch, "Jump");
    TQuerySpecification* specification = NewSpecificationForType(action_type::kBranch);
    item.SetSpecification(specification);
    // The setter gets the pointer it already holds. If it deleted the old specification before
    // storing the new one, the item would be left with a freed object, which the checks below
    // would read.
    item.SetSpecification(specification);
    ASSERT_EQ(item.GetSpecification(), specification);
    EXPECT_EQ(item.GetSpecification()->GetTypeCode(), FourCC("bran"));
}
