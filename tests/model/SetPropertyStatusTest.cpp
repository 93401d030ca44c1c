#include <gtest/gtest.h>

#include <string>

#include "AppFileTestSupport.h"
#include "model/ActionTree.h"
#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"

namespace {

using namespace model_status;

// The application files whose actions the sweep writes to, under the fixtures folder: every kind of action
// the editor reads.
const char* const kFixtures[] = {"appfile/shop.vaf",
                                 "appfile/shop-utf8.vaf",
                                 "appfile/shop-windows-1252.vaf",
                                 "appfile/long-assignments.vaf",
                                 "builders/search-builder.vaf",
                                 "db-specs/database-actions.vaf",
                                 "external-actions/external-actions.vaf",
                                 "flow-specs/flow.vaf"};

std::string Read(TQuerySpecification& action, int32_t id, int32_t row) {
    CText text;
    action.GetProperty(text, id, row);
    return Str(text);
}

// Writes text to the property and checks that the status tells the truth: kOk exactly when the property
// reads back as written, and a refusal keeps what the property held.
void ExpectTruthfulWrite(TQuerySpecification& action, int32_t id, int32_t row, const std::string& text) {
    const std::string before = Read(action, id, row);
    const int16_t status = action.SetProperty(CText(text.c_str()), id, row);
    const std::string after = Read(action, id, row);
    EXPECT_NE(status, kUnknownProperty) << "a property of the walk is unknown to its own write";
    if (status == kOk) {
        EXPECT_EQ(after, text) << "kOk for a text that does not read back";
    } else {
        EXPECT_EQ(after, before) << "a refused write changed the property";
    }
}

// Every property of every action: its own text written back, a short text, and one longer than any fixed
// field; an id no action has is unknown.
TEST(SetPropertyStatus, EveryWriteSaysWhetherThePropertyTookTheText) {
    const std::string longText(70000, 'w');
    int properties = 0;
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        TQueryDocument document;
        ASSERT_EQ(ReadDocument(document, ReadFileBytes(std::filesystem::path(VESSA_FIXTURES_DIR) / fixture)),
                  0);
        for (ActionTreeNode* node = document.GetRootNode(); node != nullptr;
             node = NextSpecificationInTree(node, document.GetRootNode())) {
            TQuerySpecification* action = node->specification;
            if (action == nullptr) continue;
            int32_t id = 0, row = 0;
            for (int16_t status = action->FirstProperty(id, row); status == kOk;
                 status = action->NextProperty(id, row)) {
                SCOPED_TRACE(Str(action->Name()) + " property " + std::to_string(id) + " row " +
                             std::to_string(row));
                const std::string own = Read(*action, id, row);
                EXPECT_EQ(action->SetProperty(CText(own.c_str()), id, row), kOk) << "its own text refused";
                EXPECT_EQ(Read(*action, id, row), own);
                ExpectTruthfulWrite(*action, id, row, "x1");
                ExpectTruthfulWrite(*action, id, row, longText);
                ++properties;
            }
            EXPECT_EQ(action->SetProperty(CText("x"), 9999, 0), kUnknownProperty);
        }
    }
    EXPECT_GT(properties, 50) << "the fixtures hold actions with properties";
}

}  // namespace
