/*
 * Exercises configuration files, attribute lists and the product folder lookup against real files
 * on disk. The fixture gives each of its tests a fresh temporary folder and redirects the log,
 * whose switch, descriptor and hook are shared state that has to be put back afterwards. A typical
 * test writes raw text, loads it, and compares a one-line rendering of the stanzas and the
 * captured messages with literals. Saved files are compared byte for byte or read back through a
 * second object, so that stanzas still in memory cannot hide what is missing on disk. The last two
 * tests need no fixture and work on lists and the environment alone.
 */
#include "foundation/ConfigFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Log.h"

namespace {

// At namespace scope because the log hook is a plain function with no access to the fixture.
// Whatever one test leaves here is dropped by the next SetUp.
std::vector<std::string> logged;

// The context argument is ignored, as SetUp registers the hook with a null one. A message
// "Expected a key(4)" under the tag CONFIG is stored as "CONFIG: Expected a key(4)".
void CaptureLog(const char* tag, const char* message, void*) {
    logged.push_back(std::string(tag) + ": " + message);
}

// A private folder for the files, and the diagnostic log switched on with its messages captured.
class ConfigFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/vessa-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/dsConfig.ini";
        previousSwitch = GetLogSwitch();
        quiet = open("/dev/null", O_WRONLY);
        // The descriptor is swapped before the switch goes on, so that messages provoked on
        // purpose do not land in the test output. The hook still receives them.
        previousDescriptor = SetLogDescriptor(quiet);
        SetLogSwitch(true);
        SetLogHook(CaptureLog, nullptr);
        logged.clear();
    }
    void TearDown() override {
        SetLogHook(nullptr, nullptr);
        SetLogSwitch(previousSwitch);
        // The earlier descriptor has to be back before quiet is closed; otherwise the log would
        // keep a closed number, which the next opened file could reuse.
        SetLogDescriptor(previousDescriptor);
        close(quiet);
        std::filesystem::remove_all(folder);
    }

    void WriteFile(const std::string& text, const std::string& file = {}) {
        // Binary mode keeps \r\n as written. The stream is a temporary that is destroyed at the
        // end of the statement, so the text is flushed and the file closed before the caller loads
        // it.
        std::ofstream(file.empty() ? path : file, std::ios::binary) << text;
    }
    std::string ReadFile() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        // An empty or missing file only sets the fail bit on the string stream, so the result is
        // then an empty string and not an error.
        text << in.rdbuf();
        return text.str();
    }

    std::string folder;
    std::string path;
    bool previousSwitch = false;
    // 2 is standard error, the value TearDown would restore if SetUp stopped before saving the
    // real one.
    int previousDescriptor = 2;
    int quiet = -1;
};

// "name{key=value,...}" for each of the named stanzas that the file holds.
std::string Describe(const ConfigFile& file, const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        const Stanza* stanza = file.FindStanza(name.c_str());
        // Absent names add nothing, so a result of "a{x=1}" for the names a and b also proves that
        // there is no b. Attributes come out by position, which makes the comparison sensitive to
        // their order.
        if (!stanza) continue;
        text += std::string(stanza->GetName()) + "{";
        const AttributeList& attributes = stanza->GetAttributes();
        for (uint32_t i = 0; i < attributes.GetCount(); ++i) {
            text += (i ? "," : "") + std::string(attributes.GetAt(i).GetName()) + "=" +
                    attributes.GetAt(i).GetValue();
        }
        text += "}";
    }
    return text;
}

// A result of 0 does not mean an empty object: stanzas finished before the error stay, while the
// one being read is dropped. In "[a]\nx=1\n;c\ny=2\n" the stanza a is complete when the error
// comes and is kept; in "[a]\nx=1\n[b]\n" it is not, and is lost. The table also fixes that the
// first of two equal keys wins, that blanks around '=' belong to key and value, and that a lone \r
// is part of a value.
TEST_F(ConfigFileTest, LoadFollowsTheGrammar) {
    struct Case {
        std::string input;
        int32_t result;
        std::string stanzas;  // of the names a and b
        // Empty when nothing may be logged. That includes the empty file, which gives 0 without a
        // message.
        std::string message;
    } cases[] = {
        {"[a]\nx=1\ny=2\n", 1, "a{x=1,y=2}", ""},
        {"[a]\nk = v\n", 1, "a{k = v}", ""},
        {"[a]\r\nx=1\r\ny=a\rb\r\n", 1, "a{x=1,y=a\rb}", ""},
        {"[a]\nx=a\\nb\\r\\\\c\\td\\\n", 1, "a{x=a\nb\r\\c\\td\\}", ""},
        {"[a]\nx=1\nx=2\n", 1, "a{x=1}", ""},
        {"; head\n\n  [a] ; note\n\tx=1\n\n\t; c\n[b]\ny=\n", 1, "a{x=1}b{y=}", ""},
        {"[a]\nx=1\nlast", 1, "a{x=1}", ""},
        {"[a]\n\n[b]\n", 1, "a{}b{}", ""},
        {"", 0, "", ""},
        {"[a]\nx=1\n;c\ny=2\n", 0, "a{x=1}", "Expected a data source name(2)"},
        {"x=1\n", 0, "", "Expected a data source name(2)"},
        {"[a]\n\n  \n[b]\n", 0, "a{}", "Expected a data source name(2)"},
        {"[ab\n", 0, "", "Expected a data source name(2)"},
        {"[a] junk\n", 0, "", "Expected a newline(2)"},
        {"[a]", 0, "", "Expected a newline(1)"},
        {"[a]\nx=1\n[b]\n", 0, "", "Expected a key(4)"},
        {"[a]\nx=1\n  \ny=2\n", 0, "", "Expected an '='(3)"},
        {"[a]\nx;=1\n", 0, "", "Expected an '='(3)"},
    };
    for (const Case& c : cases) {
        WriteFile(c.input);
        // SetUp clears the messages once per test, but each case here compares the complete list.
        logged.clear();
        ConfigFile file(path.c_str(), "dir");
        EXPECT_EQ(file.Load(), c.result) << c.input;
        EXPECT_EQ(Describe(file, {"a", "b"}), c.stanzas) << c.input;
        EXPECT_EQ(logged, c.message.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{"CONFIG: " + c.message})
            << c.input;
    }
}

// A backslash does not protect a closing bracket or an equals sign: "[a\]" names the stanza "a\",
// and "k\=v" is the key "k\" with the value "v". In "m\[n" the backslash stays part of the key.
TEST_F(ConfigFileTest, EscapesInNamesAndKeysEndWhereTheGrammarSays) {
    WriteFile("[a\\]\nk\\=v\nm\\[n=1\n");
    ConfigFile file(path.c_str(), "dir");
    ASSERT_EQ(file.Load(), 1);
    const Stanza* stanza = file.FindStanza("a\\");
    ASSERT_NE(stanza, nullptr);
    EXPECT_STREQ(stanza->GetValue("k\\"), "v");
    EXPECT_STREQ(stanza->GetValue("m\\[n"), "1");
}

// What loads, saves to a file that loads to the same stanzas and saves to the same bytes again; a key that
// cannot be written back is refused when it loads.
TEST_F(ConfigFileTest, WhatLoadsSavesToAFileThatLoadsTheSame) {
    const std::string loadable[] = {
        "[a]\nm\\[n=1\n",
        "[a]\nm\\\\\\[n=\\[\n",
        "[a\\]\nk\\x=v\\\\\n",
        "[a]\nk\\r\\n=\\r\n",
    };
    for (const std::string& input : loadable) {
        WriteFile(input);
        ConfigFile file(path.c_str(), nullptr);
        ASSERT_EQ(file.Load(), 1) << input;
        // Saving overwrites the input at the same path, so what is read next is the saved form and
        // no longer the text from the table.
        ASSERT_EQ(file.Save(false, 0), 1) << input;
        const std::string saved = ReadFile();
        ConfigFile reloaded(path.c_str(), nullptr);
        ASSERT_EQ(reloaded.Load(), 1) << input << " saved as " << saved;
        EXPECT_EQ(Describe(reloaded, {"a", "a\\"}), Describe(file, {"a", "a\\"})) << input;
        ASSERT_EQ(reloaded.Save(false, 0), 1);
        EXPECT_EQ(ReadFile(), saved) << input;
    }
    // The length of 9 is needed because the text holds a zero byte; without it the string would
    // end after "[a]\n", which is a loadable file.
    WriteFile(std::string("[a]\n\0k=1\n", 9));
    ConfigFile file(path.c_str(), nullptr);
    EXPECT_EQ(file.Load(), 0);
}

TEST_F(ConfigFileTest, LookupsIgnoreCaseForStanzasOnly) {
    WriteFile("[a]\nx=first\n\n[A]\nx=second\n");
    ConfigFile file(path.c_str(), "dir");
    ASSERT_EQ(file.Load(), 1);
    // Both stanzas match, and the first in the file is returned even though the second is spelled
    // exactly like the request.
    const Stanza* stanza = file.FindStanza("A");
    ASSERT_NE(stanza, nullptr);
    EXPECT_STREQ(stanza->GetValue("x"), "first");
    EXPECT_EQ(stanza->GetValue("X"), nullptr);
    EXPECT_EQ(file.FindStanza("k "), nullptr);

    // The size passed is 3 for an array of 4: "first" is cut to three characters and the fourth
    // byte holds the zero. A missing key empties the buffer, so no earlier value can be mistaken
    // for the result.
    char buffer[4] = "old";
    EXPECT_STREQ(stanza->GetValue("x", buffer, 3), "fir");
    EXPECT_EQ(stanza->GetValue("y", buffer, 3), nullptr);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ConfigFileTest, SaveWritesSortedEscapedStanzasThatLoadBack) {
    WriteFile("[a]\nx=1\ny=2\n");
    ConfigFile file(path.c_str(), "dir");
    ASSERT_EQ(file.Load(), 1);
    ASSERT_EQ(file.Save(false, 0), 1);
    EXPECT_EQ(ReadFile(), "[a]\nx=1\ny=2\n\n");

    AttributeList attributes;
    // Added out of order on purpose. The file has them by unsigned byte value: 'A' is 0x41, 'z' is
    // 0x7a and the last name starts with 0xe9. Line breaks and backslashes in the value must come
    // out escaped, or the value would spill over several lines.
    attributes.AddIfAbsent("zeta", "line1\nline2\r\\");
    attributes.AddIfAbsent("Alpha", "");
    attributes.AddIfAbsent("\xe9t\xe9", "latin");
    file.AddStanza(file.CreateStanza("b", attributes), true);
    ASSERT_EQ(file.Save(false, 0), 1);
    EXPECT_EQ(ReadFile(),
              "[a]\nx=1\ny=2\n\n"
              "[b]\nAlpha=\nzeta=line1\\nline2\\r\\\\\n\xe9t\xe9=latin\n\n"
              "[dir]\nb=\n\n");

    ConfigFile reloaded(path.c_str(), "dir");
    ASSERT_EQ(reloaded.Load(), 1);
    EXPECT_STREQ(reloaded.FindStanza("b")->GetValue("zeta"), "line1\nline2\r\\");
    EXPECT_EQ(reloaded.DirectoryCount(), 1u);
}

TEST_F(ConfigFileTest, DirectoryListsTheOtherStanzas) {
    ConfigFile file(path.c_str(), "DataSources");
    EXPECT_EQ(file.DirectoryCount(), 0u);
    // Passing false stores the stanza without listing it. The directory therefore counts two of
    // the three stanzas, and position 0 is "two", not "one".
    EXPECT_EQ(file.AddStanza(file.CreateStanza("one", AttributeList()), false), 0);
    EXPECT_NE(file.AddStanza(file.CreateStanza("two", AttributeList()), true), 0);
    EXPECT_NE(file.AddStanza(file.CreateStanza("three", AttributeList()), true), 0);
    EXPECT_EQ(file.DirectoryCount(), 2u);
    const char* name = nullptr;
    EXPECT_EQ(file.GetDirectoryEntry(1, &name), 1);
    EXPECT_STREQ(name, "three");
    EXPECT_EQ(file.GetDirectoryEntry(2, &name), 0);
    EXPECT_STREQ(file.GetStanzaAt(0)->GetName(), "two");
    EXPECT_EQ(file.GetStanzaAt(5), nullptr);
}

// The file as another writer left it: a directory listing a and b.
const char* kOnDisk = "[dir]\na=\nb=\n\n[a]\nx=1\ny=2\n\n[b]\nz=3\n\n";

TEST_F(ConfigFileTest, MergingSaveKeepsWhatOthersWrote) {
    WriteFile(kOnDisk);
    ConfigFile file(path.c_str(), "dir");
    AttributeList attributes;
    attributes.AddIfAbsent("x", "9");
    file.AddStanza(file.CreateStanza("a", attributes), true);
    file.AddStanza(file.CreateStanza("c", attributes), true);
    // The stanza a is merged key by key: x=9 from memory beats x=1 on disk, while y=2 survives
    // because memory has no y. The directory becomes the union of both.
    ASSERT_EQ(file.Save(true, 0), 1);

    ConfigFile merged(path.c_str(), "dir");
    ASSERT_EQ(merged.Load(), 1);
    EXPECT_EQ(Describe(merged, {"dir", "a", "b", "c"}), "dir{a=,b=,c=}a{x=9,y=2}b{z=3}c{x=9}");
    EXPECT_TRUE(logged.empty());
}

TEST_F(ConfigFileTest, MergeReportsDirectoryEntriesWithoutStanza) {
    ConfigFile file(path.c_str(), "dir");
    ConfigFile other(path.c_str(), "dir");
    AttributeList directory;
    // The directory is itself a stanza whose keys are the listed names, so one built by hand under
    // the directory's name can list a stanza that does not exist.
    directory.AddIfAbsent("ghost", "");
    other.AddStanza(other.CreateStanza("dir", directory), false);
    EXPECT_EQ(file.Merge(other), 1);
    EXPECT_EQ(file.DirectoryCount(), 1u);
    // The merge succeeds and the entry is counted, so callers walking the directory must be ready
    // for a null stanza.
    EXPECT_EQ(file.GetStanzaAt(0), nullptr);
    EXPECT_EQ(logged, std::vector<std::string>{"CONFIG: There is no stanza for directory entry \"ghost\""});
}

TEST_F(ConfigFileTest, MergingSaveNeverOverwritesAFileThatDoesNotLoad) {
    ConfigFile file(path.c_str(), "dir");
    file.AddStanza(file.CreateStanza("a", AttributeList()), true);
    WriteFile("not a configuration\n");
    EXPECT_EQ(file.Save(true, 0), 0);
    EXPECT_EQ(ReadFile(), "not a configuration\n");
    WriteFile("");
    // Load gives 0 for an empty file too, but there is nothing in it to lose, so this save must go
    // through.
    EXPECT_EQ(file.Save(true, 0), 1);
    EXPECT_EQ(ReadFile(), "[a]\n\n[dir]\na=\n\n");
}

TEST_F(ConfigFileTest, SaveStanzaReplacesOneStanzaOnDisk) {
    ConfigFile file(path.c_str(), "dir");
    EXPECT_EQ(file.SaveStanza("a", 0), 0);  // nothing on disk to save into
    EXPECT_FALSE(std::filesystem::exists(path));

    WriteFile(kOnDisk);
    AttributeList attributes;
    attributes.AddIfAbsent("x", "9");
    file.AddStanza(file.CreateStanza("a", attributes), true);
    file.AddStanza(file.CreateStanza("c", attributes), true);
    // Replaces the stanza instead of merging it, so y=2 disappears. The stanza c is in memory as
    // well but must not reach the file yet.
    ASSERT_EQ(file.SaveStanza("a", 0), 1);
    ConfigFile disk(path.c_str(), "dir");
    ASSERT_EQ(disk.Load(), 1);
    EXPECT_EQ(Describe(disk, {"dir", "a", "b", "c"}), "dir{a=,b=}a{x=9}b{z=3}");

    // A stanza that the file lacks is added together with its directory entry.
    ASSERT_EQ(file.SaveStanza("c", 0), 1);
    ConfigFile again(path.c_str(), "dir");
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(Describe(again, {"dir", "a", "b", "c"}), "dir{a=,b=,c=}a{x=9}b{z=3}c{x=9}");
}

TEST_F(ConfigFileTest, SaveReplacesTheTargetOfALinkAndKeepsItsMode) {
    const std::string target = folder + "/real.ini";
    WriteFile("[old]\n", target);
    // chmod is not subject to the umask, so the mode expected below does not depend on the
    // environment.
    chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, path);
    ConfigFile file(path.c_str(), "dir");
    file.AddStanza(file.CreateStanza("new", AttributeList()), false);
    ASSERT_EQ(file.Save(false, 0), 1);
    // Renaming a new file onto the link's own path would turn the link into a regular file and
    // leave the target with its old content.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadFile(), "[new]\n\n");
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // The two entries are the link and its target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);  // no temporary left

    ConfigFile nowhere((folder + "/missing/dsConfig.ini").c_str(), "dir");
    nowhere.AddStanza(nowhere.CreateStanza("new", AttributeList()), false);
    EXPECT_EQ(nowhere.Save(false, 0), 0);
    ConfigFile noPath(nullptr, "dir");
    EXPECT_EQ(noPath.GetDirectoryName(), nullptr);
    EXPECT_EQ(noPath.Load(), 0);
    EXPECT_EQ(noPath.Save(false, 0), 0);
}

TEST_F(ConfigFileTest, LoadRecordsTheModificationTime) {
    ConfigFile file(path.c_str(), "dir");
    EXPECT_EQ(file.ModificationTime(), 0);
    WriteFile("[a]\n");
    // Writing the file is not enough; the recorded time stays 0 until a load succeeds.
    EXPECT_EQ(file.LoadedModificationTime(), 0);
    ASSERT_EQ(file.Load(), 1);
    EXPECT_NE(file.LoadedModificationTime(), 0);
    EXPECT_EQ(file.LoadedModificationTime(), file.ModificationTime());
}

TEST(AttributeList, MergeSetAndPositions) {
    AttributeList list;
    EXPECT_EQ(list.AddIfAbsent("a", "1"), 1);
    EXPECT_EQ(list.AddIfAbsent("a", "2"), 0);
    list.Set("b", nullptr);
    EXPECT_STREQ(list.GetValue("b"), "");
    AttributeList other;
    other.AddIfAbsent("b", "new");
    other.AddIfAbsent("c", "3");
    // The value of b is replaced at its old position and c goes to the end, which the positions
    // checked below rely on.
    EXPECT_EQ(list.MergeFrom(other), 1);
    EXPECT_STREQ(list.GetAt(0).GetName(), "a");
    EXPECT_STREQ(list.GetAt(1).GetValue(), "new");
    EXPECT_STREQ(list.GetAt(2).GetName(), "c");
    EXPECT_THROW(list.GetAt(3), ListIterators<Attribute>::EndOfListError);

    list = other;
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_FALSE(list.Contains("a"));
    // An assignment that cleared the list before copying would lose both entries here.
    list = list;
    EXPECT_EQ(list.GetCount(), 2u);

    Attribute unnamed;
    // A default attribute has no name: it does not even equal a null name, and it sorts before a
    // named one.
    EXPECT_FALSE(unnamed.NameEquals(nullptr));
    EXPECT_TRUE(unnamed < Attribute("a", "x"));
    EXPECT_FALSE(Attribute("a", "x") < unnamed);
    EXPECT_TRUE(Attribute("Z", "") < Attribute("a", ""));
    // Names compare as unsigned bytes. As a signed char 0xe9 would be negative and sort before
    // 'z'.
    EXPECT_TRUE(Attribute("z", "") < Attribute("\xe9", ""));
}

TEST(ProductDirectory, ComesFromTheEnvironmentOrEtc) {
    const char* previous = std::getenv("VESSA_CONFIG_DIR");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer serves
    // only to tell a variable that was unset from one that was empty.
    const std::string saved = previous ? previous : "";
    struct Case {
        const char* environment;
        const char* expected;
    } cases[] = {{nullptr, "/etc/vessa3/dsConfig.ini"},
                 {"", "/etc/vessa3/dsConfig.ini"},
                 {"/tmp/conf", "/tmp/conf/dsConfig.ini"},
                 {"/tmp/conf/", "/tmp/conf/dsConfig.ini"}};
    for (const Case& c : cases) {
        c.environment ? setenv("VESSA_CONFIG_DIR", c.environment, 1) : unsetenv("VESSA_CONFIG_DIR");
        OwnedString out;
        EXPECT_EQ(MakeProductFilePath("dsConfig.ini", out), 1);
        EXPECT_STREQ(out.GetText(), c.expected);
    }
    char small[8];
    // The last case leaves "/tmp/conf/" in the environment, which does not fit in 8 bytes; the
    // call reports failure instead of giving a cut path.
    EXPECT_EQ(GetProductDirectory(small, sizeof small), 0);
    OwnedString tooLong;
    EXPECT_EQ(MakeProductFilePath(std::string(1100, 'n').c_str(), tooLong), 0);
    previous ? setenv("VESSA_CONFIG_DIR", saved.c_str(), 1) : unsetenv("VESSA_CONFIG_DIR");
}

}  // namespace
