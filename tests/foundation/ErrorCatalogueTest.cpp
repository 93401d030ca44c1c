/*
 * Checks the lookup of error numbers in a fixed catalogue of messages, hints and classes. A
 * parameterized suite compares chosen entries word for word, and a scan over a range of numbers
 * pins the totals and the class rule. The last test covers a number without an entry, which must
 * clear the outputs and leave one log line.
 */
#include "foundation/ErrorCatalogue.h"

#include <gtest/gtest.h>

#include <string>

#include "TextServicesTestSupport.h"

namespace {

// A hint of a single space means that the entry has no hint of its own.
struct ErrorRow {
    int32_t number;
    int32_t errorClass;
    std::string message;
    std::string hint;
};

class ErrorCatalogueTest : public testing::TestWithParam<ErrorRow> {};

TEST_P(ErrorCatalogueTest, FindsMessageHintAndNumbers) {
    const ErrorRow& expected = GetParam();
    // Preset to -1, so the zeros expected below must come from the lookup.
    int32_t first = -1, errorClass = -1, second = -1;
    const char* message = nullptr;
    const char* hint = nullptr;
    // Stops the test on a miss, as the pointers would then be null and could not be compared with
    // strings.
    ASSERT_TRUE(FindError(expected.number, &first, &errorClass, &second, &message, &hint));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(errorClass, expected.errorClass);
    // One side is a std::string, so this compares the characters and not the addresses.
    EXPECT_EQ(message, expected.message);
    EXPECT_EQ(hint, expected.hint);
}

// The texts are compared in full, so rewording one of these catalogue entries fails its row.
INSTANTIATE_TEST_SUITE_P(
    Rows, ErrorCatalogueTest,
    testing::Values(
        ErrorRow{-1, 0, "There was not enough memory to complete the requested operation.", " "},
        ErrorRow{-4, 0, "Unable to connect to the specified data source.",
                 "Verify that data source is properly configured and that database server is online."},
        ErrorRow{-13, 4, "Cannot initialize the JavaScript runtime.", " "},
        ErrorRow{-15, 4, "Script execution timeout.", " "},
        ErrorRow{-113, 0, "Unable to communicate with the specified data source.",
                 "The existing connection was lost.  Please try again."},
        ErrorRow{-117, 0, "This action requires a data source.", " "},
        ErrorRow{-321, 0, "Unable to connect to the specified SMTP sever.", " "},
        ErrorRow{-515, 0, "The Elseif/Else action is valid only when preceeded by If action.", " "},
        ErrorRow{-520, 0, "A NULL node was encountered", " "},
        ErrorRow{-609, 0, "You may not set configuration variables in the cookie scope.",
                 "Try using the user or local scope instead."},
        ErrorRow{-702, 0, "Outer join specified creates cyclic join relationships.", " "}));

// Every error number of the catalogue, its class and whether it has a hint of its own.
TEST(ErrorCatalogue, HoldsEachNumberOnceWithClassAndHints) {
    // An entry added or removed between -1000 and 1000 changes these totals, and the expected
    // counts below have to follow.
    int rows = 0, withHint = 0;
    for (int32_t number = -1000; number <= 1000; ++number) {
        int32_t first, errorClass, second;
        const char* message;
        const char* hint;
        // The outputs are not initialized here, so they may be read only after the lookup has set
        // them.
        if (!FindError(number, &first, &errorClass, &second, &message, &hint)) continue;
        ++rows;
        // Must come before the std::string below, which may not be built from a null pointer.
        ASSERT_NE(message, nullptr);
        ASSERT_NE(hint, nullptr);
        EXPECT_GT(std::string(message).size(), 1u) << number;
        if (std::string(hint) != " ") ++withHint;
        // Class 4 belongs to the numbers -15 to -13; the other entries found have class 0.
        EXPECT_EQ(errorClass, number <= -13 && number >= -15 ? 4 : 0) << number;
    }
    EXPECT_EQ(rows, 89);
    EXPECT_EQ(withHint, 14);
}

TEST(ErrorCatalogue, MissClearsOutputsAndLogsOneResourceLine) {
    // Has to exist before the lookup to collect the line it logs.
    LogCapture log;
    // Markers that differ from the cleared values 0 and null.
    int32_t first = 7, errorClass = 7, second = 7;
    const char* message = "x";
    const char* hint = "x";
    EXPECT_FALSE(FindError(-118, &first, &errorClass, &second, &message, &hint));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(errorClass, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(message, nullptr);
    EXPECT_EQ(hint, nullptr);
    // Comparing the whole list also proves that nothing else was logged.
    EXPECT_EQ(log.Entries(),
              std::vector<std::string>{"RESOURCE|Failed to get string resource errNum = -118"});
}

}  // namespace
