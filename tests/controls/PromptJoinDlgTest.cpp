// The question asked when a table without a join joins a query shows all its text, whatever the name.

#include "ControlsTestSupport.h"
#include "LayoutCheck.h"
#include "controls/JoinDialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(PromptJoinDlgTest, TheQuestionShowsAllItsTextForShortAndLongNames) {
    for (const FontVariant& variant : kFontVariants)
        for (const char* table : {"t", "sales_history_2026.customer_order_lines_by_region_and_quarter"}) {
            const ScaledApplicationFont font(variant);
            CPromptJoinDlg prompt;
            prompt.SetTableName(QString::fromLatin1(table));
            prompt.show();
            EXPECT_EQ(ClippedControls(&prompt), "") << table << ", " << variant;
        }
}

}  // namespace
