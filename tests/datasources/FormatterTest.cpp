/*
 * Runs TFormatter over tables of formats and inputs and compares its return code and the text it
 * leaves in the caller's buffer. The number, telephone, case and date tables go through one
 * helper, which builds a new formatter for each row, so rows do not affect each other. A last test
 * looks at the kind a formatter settles on when constructed, where -1 means the format was not
 * recognised, and at the calls that Format turns down with 1.
 */
#include <gtest/gtest.h>

#include "datasources/format/Formatter.h"

namespace {

// result 0 means success, 2 that size is too small for the text and its terminator, and 3 that the
// input does not suit the format. Rows that change only size use named fields, because inputFormat
// stands before it.
struct Case {
    const char* format;
    const char* input;
    int32_t result;
    const char* output;
    const char* inputFormat = "datetime:%Y-%m-%d";
    uint32_t size = 64;
};

// The buffer is filled beforehand, so a failing row that expects untouched proves that Format
// wrote nothing to the text. Its 128 bytes exceed the largest size a row passes.
void ExpectFormats(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " <- " << c.input);
        TFormatter formatter(c.format, c.inputFormat);
        char output[128] = "untouched";
        EXPECT_EQ(c.result, formatter.Format(output, c.size, c.input));
        EXPECT_EQ(std::string(c.output), output);
    }
}

// Surplus decimals are cut, not rounded: 0.999 gives 0.99. In a custom format the first field
// gives group sizes from the right and * repeats the last one, so 3-2-* makes 12,34,567 while a
// plain 3 groups once, 1234,567. The negative number takes the brackets of the last two fields,
// not < and >. 1,234,567 has 9 characters and so needs size 10.
TEST(FormatterTest, Numbers) {
    ExpectFormats({
        {"num:comma-integer", "1234567.89", 0, "1,234,567"},
        {"NUM:Comma-Float", "1234.5", 0, "1,234.5"},
        {"num:comma-float", "1234", 0, "1,234."},
        {"num:US-accounting", "-1234.5", 0, "($ 1,234.50)"},
        {"num:ca-accounting", "1234.5", 0, "$ 1,234.50"},
        {"num:US-accounting", "", 0, "$ .00"},
        {"num:US-accounting", "0.999", 0, "$ 0.99"},
        {"num:simple-integer", "", 0, ""},
        {"num:simple-integer", "-42", 0, "-42"},
        {"num:3-2-*,\\,,,,,,-,", "1234567", 0, "12,34,567"},
        {"num:3,\\,,,,,,-,", "1234567", 0, "1234,567"},
        {"num:3--*,.,,,,,-,", "1234567", 0, "1234.567"},
        {"num:2-*,' ',1,\",\",<,>,[,]", "-12345.67", 0, "[1 23 45,6]"},
        {"num:simple-float", "1.5e3", 0, "1500.000000"},
        {"num:simple-float", "2.5E-3", 0, "0.00250000000000000"},
        {"num:simple-float", "1e100", 3, "untouched"},
        {"num:simple-float", " 12", 3, "untouched"},
        {"num:comma-float", "+12", 3, "untouched"},
        {"num:comma-float", "12 ", 3, "untouched"},
        {"num:comma-float", "1.2.3", 3, "untouched"},
        {"num:comma-float", "12a", 3, "untouched"},
        {.format = "num:comma-integer", .input = "1234567", .result = 2, .output = "untouched", .size = 9},
        {.format = "num:comma-integer", .input = "1234567", .result = 0, .output = "1,234,567", .size = 10},
    });
}

// Only the digits of a telephone number count, and the format supplies the punctuation. The short
// form drops country and area code, but the long one fails with 3 when the area code is missing,
// as it does for letters or 14 digits. A byte beyond ASCII passes through the case change as it
// is.
TEST(FormatterTest, TelephoneNumbersAndCase) {
    ExpectFormats({
        {"tel:us-long", "415.555.1234", 0, "(415) 555-1234"},
        {"tel:us-intl", "415.555.1234", 0, "+1 415 555-1234"},
        {"tel:us-short", "555-1234", 0, "555-1234"},
        {"tel:us-long", "555-1234", 3, "untouched"},
        {"TEL:CA-HYPHEN", "2 (415) 555 1234", 0, "2-415-555-1234"},
        {"tel:us-short", "1 (415) 555-1234", 0, "555-1234"},
        {"tel:us-long", "415 555 1234 ext", 3, "untouched"},
        {"tel:us-long", "415 555 12345 678", 3, "untouched"},
        {.format = "tel:us-intl", .input = "415.555.1234", .result = 2, .output = "untouched", .size = 15},
        {"case:word", "hello big\tWORLD", 0, "Hello Big\tWorld"},
        {"case:UPPER", "mixed Case \xC9", 0, "MIXED CASE \xC9"},
        {"case:lower", "MIXED Case", 0, "mixed case"},
        {.format = "case:upper", .input = "abc", .result = 2, .output = "untouched", .size = 3},
    });
}

// Input left over after the input format gives 1, while a day that does not exist, such as 30
// February, gives 3. Time parts missing from the input come out as zero. 2001-02-03 00:00 has 16
// characters, so size 16 fails for want of the terminator.
TEST(FormatterTest, DatesAndTimes) {
    ExpectFormats({
        {"datetime:http", "2001-02-03", 0, "Saturday, 03-Feb-2001 00:00:00 GMT"},
        {"datetime:%Y/%m/%d", "1950-03-01", 0, "1950/03/01"},
        {"datetime:%d.%m.%y", "2040-12-31", 0, "31.12.40"},
        {"datetime:%Y-%m-%d", "2001-02-03x", 1, "untouched"},
        {"datetime:%Y-%m-%d", "2001-02-30", 3, "untouched"},
        {"datetime:%d %B %Y", "2024-05-06 07:08:09", 0, "06 May 2024", "datetime:%Y-%m-%d %H:%M:%S"},
        {"datetime:%H.%M", "07:08", 0, "07.08", "DATETIME:%H:%M"},
        {.format = "datetime:%Y-%m-%d %H:%M",
         .input = "2001-02-03",
         .result = 2,
         .output = "untouched",
         .size = 16},
        {.format = "datetime:%Y %j", .input = "2040-02-03", .result = 2, .output = "untouched", .size = 7},
    });
    // Which years take the picture path shows in %j, which pictures carry through literally.
    ExpectFormats({
        {"datetime:%j", "1900-01-05", 0, "005"},
        {"datetime:%j", "1901-01-05", 0, "%j"},
        {"datetime:%j", "1969-01-05", 0, "%j"},
        {"datetime:%j", "1970-01-05", 0, "005"},
        {"datetime:%j", "2035-01-05", 0, "005"},
        {"datetime:%j", "2036-01-05", 0, "%j"},
        {"datetime:%j", "9999-01-05", 0, "%j"},
    });
}

TEST(FormatterTest, RecognisedKinds) {
    struct KindCase {
        const char* format;
        const char* inputFormat;
        int32_t kind;
    };
    // A datetime format also needs an input format with its own datetime prefix. A num format must
    // have exactly eight fields, hence seven separating commas: the rows with six and eight fail
    // on the count, the later ones on a single bad field such as a group size of 0 or 127, a *
    // that is not last, an open quotation mark or a backslash with nothing after it.
    const KindCase cases[] = {
        {"case:upper", nullptr, 0},
        {"case:title", nullptr, -1},
        {"datetime:%Y", "datetime:%Y", 1},
        {"datetime:%Y", "%Y", -1},
        {"datetime:%Y", nullptr, -1},
        {"datetime:http", "datetime:http", 1},
        {"misc:anything", nullptr, -1},
        {"text:anything", nullptr, -1},
        {"num:comma-float", nullptr, 3},
        {"num:,,,,,,", nullptr, -1},
        {"num:,,,,,,,,", nullptr, -1},
        {"num:*,,,,,,,", nullptr, -1},
        {"num:3-*-2,,,,,,,", nullptr, -1},
        {"num:127,,,,,,,", nullptr, -1},
        {"num:0,,,,,,,", nullptr, -1},
        {"num:,,x,,,,,", nullptr, -1},
        {"num:,\"open,,,,,,,", nullptr, -1},
        {"num:,,,,0123456789abcdef,,,", nullptr, -1},
        {"num:,,,,,,,\\", nullptr, -1},
        {"tel:us-long", nullptr, 4},
        {"tel:uk-long", nullptr, -1},
        {"tel:us-longer", nullptr, -1},
        {"other:x", nullptr, -1},
        {nullptr, nullptr, -1},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.format ? c.format : "(null)");
        EXPECT_EQ(c.kind, TFormatter(c.format, c.inputFormat).GetKind());
    }
    TFormatter unknown("misc:x", nullptr);
    TFormatter known("case:upper", nullptr);
    char output[8];
    EXPECT_EQ(1, unknown.Format(output, sizeof output, "x"));
    // A size of 1 is turned down with 1 like a null pointer, not with the 2 of a buffer that is
    // too small for the text.
    EXPECT_EQ(1, known.Format(output, 1, "x"));
    EXPECT_EQ(1, known.Format(nullptr, sizeof output, "x"));
    EXPECT_EQ(1, known.Format(output, sizeof output, nullptr));
}

}  // namespace
