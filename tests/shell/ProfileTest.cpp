/*
 * Checks a settings store kept in the registry by writing through it, or by planting raw values
 * beside it, and reading them back. A read takes a default and reports whether a stored value was
 * used, so the tests look at both the returned flag and the output. Raw access goes under a fixed
 * key below HKEY_CURRENT_USER and covers what the store's own writers would not produce, such as a
 * number of three bytes. The last test needs no store: it compares the table of known editor
 * values with the string resources.
 */
#include "platform/QtTestEnvironment.h"
#include "platform/Resources.h"
#include "shell/EditorRegistryValues.h"
#include "shell/Profile.h"
#include "shell/resources/ShellIds.h"

#include <cstring>

namespace {

using namespace ShellIds;

// Has to be the key that CUserRegistryProfile works under. With another path PutRaw would plant
// values where the store never looks, and SectionExists would miss sections the store made.
const QString kEditorKey = "Software\\Ostramend\\Vessa3\\3.0\\Editor";

class ProfileTest : public IsolatedUserTest {
  protected:
    // Writes a raw value under the editor key, as another program might have left it.
    void PutRaw(const QString& section, const QString& name, uint32_t type, const QByteArray& bytes) {
        HKEY key = nullptr;
        // A fatal assertion leaves only this helper, not the calling test, which then runs on
        // without the value.
        ASSERT_EQ(RegistryCreateKey(HKEY_CURRENT_USER, kEditorKey + "\\" + section, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        // Type and size are passed on unchecked, so a test can store a pair that does not fit,
        // such as REG_DWORD with five bytes.
        RegistrySetValue(key, name, type, bytes.constData(), uint32_t(bytes.size()));
        RegistryCloseKey(key);
    }
    bool SectionExists(const QString& section) {
        HKEY key = nullptr;
        // Opens instead of creating: a create call would make the very section the test asks
        // about, and the answer would be true each time.
        if (RegistryOpenKey(HKEY_CURRENT_USER, kEditorKey + "\\" + section, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegistryCloseKey(key);
        return true;
    }
};

TEST_F(ProfileTest, WrittenValuesAreSeenByTheNextStore) {
    {
        // The block ends the first store before the second one is made, so the values below have
        // to come out of the registry and not from anything the first object kept.
        CUserRegistryProfile profile;
        EXPECT_TRUE(profile.WriteInt(IDS_REG_TEXT_OPTIONS, IDS_REG_TAB_SIZE, 8));
        EXPECT_TRUE(profile.WriteString(IDS_REG_TEXT_OPTIONS, IDS_REG_FONT_NAME, "Mono"));
        const char bytes[3] = {1, 2, 3};
        EXPECT_TRUE(profile.WriteBinary("Blobs", "Three", bytes, 3));
    }
    CUserRegistryProfile profile;
    int32_t number = 0;
    QString text;
    EXPECT_TRUE(profile.GetInt(IDS_REG_TEXT_OPTIONS, IDS_REG_TAB_SIZE, 3, &number));
    EXPECT_EQ(number, 8);
    // Written by string id and read by literal name, which pins the texts behind the two ids.
    // Renaming them in the string table would orphan settings that users already have.
    EXPECT_TRUE(profile.GetString("TextOptions", "FontName", "Courier New", text));
    EXPECT_EQ(text, "Mono");
    char buffer[3] = {9, 9, 9};
    EXPECT_TRUE(profile.GetBinary("Blobs", "Three", buffer, 3));
    EXPECT_EQ(std::memcmp(buffer, "\1\2\3", 3), 0);
}

TEST_F(ProfileTest, ReadingAMissingSectionGivesTheDefaultAndLeavesTheSectionBehind) {
    CUserRegistryProfile profile;
    int32_t number = 0;
    // The read fails, yet opening the section for it creates the key, so even a pure read changes
    // the registry.
    EXPECT_FALSE(profile.GetInt("Nowhere", "Value", 25, &number));
    EXPECT_EQ(number, 25);
    EXPECT_TRUE(SectionExists("Nowhere"));
}

TEST_F(ProfileTest, ValuesOfTheWrongTypeOrSizeReadAsMissing) {
    // Three bytes are the two digits and the literal's closing zero: a sound string that could be
    // parsed as 12, refused for its type alone.
    PutRaw("S", "Text", REG_SZ, QByteArray("12", 3));
    PutRaw("S", "Short", REG_DWORD, QByteArray("\1\0\0", 3));
    PutRaw("S", "Long", REG_DWORD, QByteArray("\1\0\0\0\0", 5));
    // Four bytes, just as a number needs, so only the REG_BINARY type can make GetInt refuse this
    // one. Short and Long are the reverse: right type, wrong size.
    PutRaw("S", "Binary", REG_BINARY, QByteArray("\1\0\0\0", 4));
    CUserRegistryProfile profile;
    for (const char* name : {"Text", "Short", "Long", "Binary"}) {
        // Starts at 0 so that -3 can only have been put there by the failed read.
        int32_t number = 0;
        EXPECT_FALSE(profile.GetInt("S", name, -3, &number)) << name;
        EXPECT_EQ(number, -3) << name;
    }
    char buffer[4] = {7, 7, 7, 7};
    EXPECT_FALSE(profile.GetBinary("S", "Binary", buffer, 3)) << "one byte short";
    // The value is exactly three bytes long and would fit, which leaves its type as the only
    // reason to refuse it.
    EXPECT_FALSE(profile.GetBinary("S", "Text", buffer, 3)) << "not binary";
    EXPECT_EQ(std::memcmp(buffer, "\7\7\7\7", 4), 0) << "the buffer is untouched";
}

TEST_F(ProfileTest, TextTypesReadAlikeAndStopAtTheFirstZero) {
    // Eight bytes: two words of three letters, each with its zero. The multi-string below has a
    // ninth, the zero that ends the list. Both must read as "one".
    PutRaw("S", "Expand", REG_EXPAND_SZ, QByteArray("one\0two\0", 8));
    PutRaw("S", "Multi", REG_MULTI_SZ, QByteArray("one\0two\0\0", 9));
    PutRaw("S", "Number", REG_DWORD, QByteArray("\1\0\0\0", 4));
    CUserRegistryProfile profile;
    QString text;
    EXPECT_TRUE(profile.GetString("S", "Expand", "d", text));
    EXPECT_EQ(text, "one");
    EXPECT_TRUE(profile.GetString("S", "Multi", "d", text));
    EXPECT_EQ(text, "one");
    // The variable still holds "one" from the read before, so this also shows that a failed read
    // overwrites old text with the default.
    EXPECT_FALSE(profile.GetString("S", "Number", "d", text));
    EXPECT_EQ(text, "d");
}

TEST_F(ProfileTest, EmptyTextIsStoredAsOneZeroAndReadBackAsStored) {
    CUserRegistryProfile profile;
    EXPECT_TRUE(profile.WriteString("S", "Empty", QString()));
    HKEY key = nullptr;
    // Reads the raw bytes while the store is still open, so the write must have reached the
    // registry without waiting for the store to close.
    RegistryOpenKey(HKEY_CURRENT_USER, kEditorKey + "\\S", KEY_READ, &key);
    uint32_t type = 0;
    QByteArray bytes;
    RegistryQueryValue(key, "Empty", &type, &bytes);
    RegistryCloseKey(key);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(bytes, QByteArray(1, '\0'));
    // Neither "x" nor "default" is empty, so an empty result can only be the stored text. An empty
    // value is thus kept apart from a missing one.
    QString text = "x";
    EXPECT_TRUE(profile.GetString("S", "Empty", "default", text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(ProfileTest, BufferReadsFitOrFallBackToTheDefault) {
    CUserRegistryProfile profile;
    profile.WriteString("S", "Name", "abcdef");
    char buffer[8];
    // The size counts the closing zero: "abcdef" needs 7. With 6 the text is not cut but replaced
    // by the default, whereas a default that is too long is cut, here to three letters and a zero
    // in 4 bytes.
    EXPECT_TRUE(profile.GetString("S", "Name", "dflt", buffer, 7));
    EXPECT_STREQ(buffer, "abcdef");
    EXPECT_FALSE(profile.GetString("S", "Name", "dflt", buffer, 6)) << "no room for the zero";
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_FALSE(profile.GetString("S", "Missing", "a long default", buffer, 4));
    EXPECT_STREQ(buffer, "a l") << "a default too long is cut, never overflows";
}

TEST_F(ProfileTest, DeleteValueAndSection) {
    CUserRegistryProfile profile;
    profile.WriteInt("Gone", "A", 1);
    EXPECT_TRUE(profile.DeleteValue("Gone", "A"));
    EXPECT_FALSE(profile.DeleteValue("Gone", "A"));
    EXPECT_TRUE(profile.DeleteSection("Gone"));
    EXPECT_FALSE(SectionExists("Gone"));
    EXPECT_TRUE(profile.DeleteSection("NeverThere")) << "opened (created), then deleted";
}

TEST_F(ProfileTest, EnumeratesValueAndSubkeyNames) {
    CUserRegistryProfile profile;
    QString name;
    EXPECT_FALSE(profile.FirstValueName("Empty", name));
    // A first call that finds nothing must leave the enumeration in a state where asking for the
    // next name is harmless and returns false.
    EXPECT_FALSE(profile.NextName(name)) << "the enumeration of an empty section is already over";

    for (const char* value : {"one", "two", "three"}) profile.WriteInt("List", value, 1);
    QStringList names;
    for (bool more = profile.FirstValueName("List", name); more; more = profile.NextName(name)) names << name;
    profile.EndEnumeration();
    // Values come in the order they were written; sorted, "three" would stand before "two". The
    // subkeys below are written b, a and come out a, b.
    EXPECT_EQ(names, QStringList({"one", "two", "three"}));

    profile.WriteInt("Tree\\b", "x", 1);
    profile.WriteInt("Tree\\a", "x", 1);
    names.clear();
    for (bool more = profile.FirstSubkeyName("Tree", name); more; more = profile.NextName(name))
        names << name;
    EXPECT_EQ(names, QStringList({"a", "b"}));
    // The enumeration is left running here: the store's end closes it.
}

TEST_F(ProfileTest, WithoutItsKeyEveryOperationFailsWithDefaults) {
    // Without a key path the store has nothing to open. Reads must still fill their output with
    // the default, since callers may use it without looking at the result.
    CRegistryProfile profile(HKEY_CURRENT_USER, 1);  // no string with this id
    EXPECT_FALSE(profile.HasKey());
    int32_t number = 0;
    QString text;
    EXPECT_FALSE(profile.GetInt("S", "N", 4, &number));
    EXPECT_EQ(number, 4);
    EXPECT_FALSE(profile.GetString("S", "T", "d", text));
    EXPECT_EQ(text, "d");
    EXPECT_FALSE(profile.WriteInt("S", "N", 1));
    EXPECT_FALSE(profile.DeleteSection("S"));
    EXPECT_FALSE(profile.FirstValueName("S", text));
}

TEST(EditorRegistryValues, EveryNameIsInTheStringTableAndDefaultsMatch) {
    for (const EditorRegistryValue& value : EditorRegistryValues()) {
        EXPECT_FALSE(LoadResourceString(value.name).isEmpty()) << value.name;
        // A row may have 0 as its section, and then there is no section name to look up; its value
        // name is still required.
        EXPECT_TRUE(value.section == 0 || !LoadResourceString(value.section).isEmpty()) << value.section;
    }
    EXPECT_EQ(FindEditorRegistryValue(IDS_REG_GENERAL_OPTIONS, IDS_REG_NUM_OF_TABLES)->defaultNumber, 25);
    EXPECT_STREQ(FindEditorRegistryValue(IDS_REG_TEXT_OPTIONS, IDS_REG_FONT_NAME)->defaultText,
                 "Courier New");
    // The id exists but has no row under this section, so the lookup gives null. Callers need to
    // allow for that before using the result.
    EXPECT_EQ(FindEditorRegistryValue(IDS_REG_TEXT_OPTIONS, IDS_REG_WORD_WRAP), nullptr);
    EXPECT_TRUE(Resources::Instance().Problems().isEmpty())
        << Resources::Instance().Problems().join("; ").toStdString();
}

}  // namespace
