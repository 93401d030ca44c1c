// The File action's executor over real files in a temporary folder.

#include "datasources/executors/FileQueryGenerator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ExecutorTestSupport.h"
#include "model/specs/FileSpecification.h"

namespace {

using Assignment = RecordingServer::Assignment;

// Each test runs actions through Run and then checks the assignments the recording server kept,
// the error numbers in context, or the files in the scratch folder. The generator is given raw
// pointers to context and spec, and is declared after them so that it is destroyed first.
class FileQueryGeneratorTest : public ::testing::Test {
  protected:
    // The files of the tests lie in the scratch folder, the actions' configured root.
    FileQueryGeneratorTest() { context.server.system["fileRoot"] = folder.Path(); }

    // Prepares and executes an action of mode on name; the executor's status.
    int16_t Run(char mode, const std::string& name, const std::string& access = "",
                std::vector<std::string> arguments = {}) {
        // These fields are set anew on each call, but arguments are added to the spec's list, so a
        // test that passes arguments repeatedly puts a fresh spec in place first. access carries
        // the format when reading and the text when writing.
        spec->mode = mode;
        spec->fileName = name.c_str();
        spec->access = access.c_str();
        for (const auto& argument : arguments) spec->AddArgument(CText(argument.c_str()));
        generator = std::make_unique<TFileQueryGenerator>(&context, spec.get(), nullptr);
        generator->Prepare();
        return generator->Execute();
    }
    // Asks the generator of the latest Run, so it needs a Run before it; until then generator is
    // null.
    std::string Statement() {
        CText text;
        generator->GetStatementText(text);
        return TextOf(text);
    }

    ScratchFolder folder;
    ExecutorContext context;
    std::unique_ptr<TFileQuerySpecification> spec = std::make_unique<TFileQuerySpecification>();
    std::unique_ptr<TFileQueryGenerator> generator;
};

// The complete list of assignments is compared, so a value too many, a wrong scope or a wrong
// order fails as well as a wrong value.
TEST_F(FileQueryGeneratorTest, ReadFormatsAssignTheirValuesInOrder) {
    struct Case {
        const char* contents;
        const char* format;
        std::vector<std::string> arguments;
        std::vector<Assignment> expected;
    };
    // Literal text in a format is matched and skipped: head:a,b under head:%V,%V gives a and b.
    // Positions count from 0, so %10.$ on the 16 characters gives ABCDEF, while %$.-3 counts back
    // from the end and gives DEF; -99 stops at the start and yields the whole text. %X and %x pass
    // over a field without using up an argument, and an empty argument assigns nothing.
    const std::vector<Case> cases = {
        {"a,b\nc", "%V,%V\n", {"x", "y"}, {{"x", "local", "a"}, {"y", "local", "b"}}},
        {"head:a,b", "head:%V,%V", {"x", "y"}, {{"x", "local", "a"}, {"y", "local", "b"}}},
        {"0123456789ABCDEF", "%0.5", {"x"}, {{"x", "local", "01234"}}},
        {"0123456789ABCDEF", "%10.$", {"x"}, {{"x", "local", "ABCDEF"}}},
        {"0123456789ABCDEF", "%10", {"x"}, {{"x", "local", "ABCDEF"}}},
        {"0123456789ABCDEF", "%$.-3", {"x"}, {{"x", "local", "DEF"}}},
        {"0123456789ABCDEF", "%$.-99", {"x"}, {{"x", "local", "0123456789ABCDEF"}}},
        // An out-of-range start keeps the previous value.
        {"0123456789", "%0.2%99.$", {"x", "y"}, {{"x", "local", "01"}, {"y", "local", "01"}}},
        // Past the last argument a directive reads and assigns nothing.
        {"a,b,c", "%V,%V,%V", {"x"}, {{"x", "local", "a"}}},
        {"a,b,c", "%X,%x,%V", {"z"}, {{"z", "local", "c"}}},
        {"a;b", "%V;%V", {"first SCOPE=user", ""}, {{"first", "USER", "a"}}},
        {"", "%V", {"x"}, {{"x", "local", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        folder.Write("in.txt", c.contents);
        // The server's list and the spec's arguments would otherwise carry over from the case
        // before.
        context.server.assignments.clear();
        spec = std::make_unique<TFileQuerySpecification>();
        EXPECT_EQ(Run('r', folder.File("in.txt"), c.format, c.arguments), 0);
        EXPECT_EQ(context.server.assignments, c.expected);
        EXPECT_TRUE(context.errors.empty());
    }
}

// The row and column counts turn one %V into an array tag that holds the file's text, with a comma
// between columns and a semicolon between rows. The quotation marks become DQ tags because the
// text sits inside a quoted VALUE, and the opening of the VAR tag is broken up so that it stays
// text instead of reading as a tag.
TEST_F(FileQueryGeneratorTest, RowsAndColumnsBuildAnArrayWithTheFileEscaped) {
    folder.Write("grid.txt", "1,\"2\";3,<@VAR secret>");
    Run('r', folder.File("grid.txt"), "%V", {"grid rows=2 COLS=2 CDELIM=, RDELIM=;"});
    const std::string tag =
        "<@ARRAY ROWS=2 COLS=2 VALUE=\"1,<@DQ>2<@DQ>;3,<<@!>@VAR secret>\" RDELIM=; CDELIM=,>";
    ASSERT_EQ(context.server.assignments.size(), 1u);
    EXPECT_EQ(context.server.assignments[0], (Assignment{"grid", "local", "array-ref:" + tag}));
    EXPECT_EQ(Statement(), "<@ASSIGN NAME=grid VALUE=" + tag +
                               " SCOPE=local> (read from file: " + folder.File("grid.txt") + ")");
}

// The switch is compared as exact text: off and OFF disable, Off and no do not. fileWriteSwitch
// covers modes w, a and e, and fileReadSwitch leaves a delete (d) alone.
TEST_F(FileQueryGeneratorTest, OnlyLowerOrUpperOffDisablesAnOperation) {
    struct Case {
        const char* switchName;
        char mode;
        const char* value;
        bool disabled;
    };
    for (const Case& c :
         {Case{"fileReadSwitch", 'r', "off", true}, Case{"fileReadSwitch", 'r', "OFF", true},
          Case{"fileReadSwitch", 'r', "Off", false}, Case{"fileWriteSwitch", 'w', "off", true},
          Case{"fileWriteSwitch", 'a', "OFF", true}, Case{"fileWriteSwitch", 'e', "off", true},
          Case{"fileWriteSwitch", 'w', "no", false}, Case{"fileDeleteSwitch", 'd', "OFF", true},
          Case{"fileReadSwitch", 'd', "off", false}}) {
        SCOPED_TRACE(std::string(c.switchName) + " " + c.mode + " " + c.value);
        // Replacing the whole map drops the switch of the case before, so the root has to be given
        // again with it.
        context.server.system = {{c.switchName, c.value}, {"fileRoot", folder.Path()}};
        context.errors.clear();
        folder.Write("f.txt", "kept");
        spec = std::make_unique<TFileQuerySpecification>();
        // Mode e refuses a file that exists, so it gets a name of its own; the other modes work on
        // f.txt.
        const int16_t status = Run(c.mode, folder.File(c.mode == 'e' ? "new.txt" : "f.txt"), "new", {"x"});
        EXPECT_EQ(context.ErrorNumbers() == std::vector<int32_t>{-401}, c.disabled);
        if (c.disabled) {
            EXPECT_EQ(status, -101);
            EXPECT_EQ(folder.Read("f.txt"), "kept");
            EXPECT_FALSE(std::filesystem::exists(folder.File("new.txt")));
        }
        // Clears the way for a later case; remove returns false without throwing when the file is
        // not there.
        std::filesystem::remove(folder.File("new.txt"));
    }
}

// One path goes through its life in order: e creates it, w replaces its contents, a appends, a
// second e is refused and d deletes it. Each step relies on what the one before left behind, so
// they cannot be reordered.
TEST_F(FileQueryGeneratorTest, WritesAppendsCreatesAndDeletesRealFiles) {
    const std::string path = folder.File("out.txt");
    // The tag has no value yet, so its text reaches the file as written; once it is defined below,
    // the same text is written as first.
    EXPECT_EQ(Run('e', path, "<@ARG a>"), 0);
    EXPECT_EQ(folder.Read("out.txt"), "<@ARG a>");
    context.tags["<@ARG a>"] = "first";
    EXPECT_EQ(Run('w', path, "<@ARG a>"), 0);
    EXPECT_EQ(Statement(), "first (write to file: " + path + ")");
    const std::string big(3000, 'z');
    EXPECT_EQ(Run('a', path, big), 0);
    EXPECT_EQ(Statement(), big + " (append to file: " + path + ")");
    EXPECT_EQ(folder.Read("out.txt"), "first" + big);
    // Only the 3000-character append counts as a long transfer, not the two short writes, and none
    // is left open.
    EXPECT_EQ(context.longTransfers, 1);
    EXPECT_EQ(context.openTransfers, 0);

    EXPECT_EQ(Run('e', path, "again"), -101);
    EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-305});
    EXPECT_EQ(folder.Read("out.txt"), "first" + big);

    context.errors.clear();
    EXPECT_EQ(Run('d', path), 0);
    EXPECT_EQ(Statement(), "delete: " + path);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(context.errors.empty());
}

// -301 covers a target that is missing or is a folder, -303 a file that cannot be opened, here
// because its parent folder does not exist. A name of just two quotation marks records -306 yet
// returns status 0, so the status alone does not tell whether an error was reported.
TEST_F(FileQueryGeneratorTest, MissingOrIrregularTargetsAndFailedOpensAreReported) {
    struct Case {
        char mode;
        std::string name;
        std::vector<int32_t> errors;
        int16_t status;
    };
    std::filesystem::create_directory(folder.File("sub"));
    for (const Case& c :
         {Case{'r', folder.File("none.txt"), {-301}, -101}, Case{'d', folder.File("sub"), {-301}, -101},
          Case{'r', folder.File("sub"), {-301}, -101},
          Case{'w', folder.File("no/such/folder.txt"), {-303}, -101}, Case{'w', "\"\"", {-306}, 0}}) {
        SCOPED_TRACE(c.name);
        context.errors.clear();
        EXPECT_EQ(Run(c.mode, c.name, "x"), c.status);
        EXPECT_EQ(context.ErrorNumbers(), c.errors);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("sub")));
}

TEST_F(FileQueryGeneratorTest, RelativeNamesResolveAgainstTheFileRootAndStayInsideIt) {
    std::filesystem::create_directory(folder.File("data"));
    folder.Write("data/in.txt", "inside");
    folder.Write("secret.txt", "outside");
    // Narrowing the root to data leaves secret.txt existing but outside, so the -302 below comes
    // from where a path leads and not from a missing file.
    context.server.system["fileRoot"] = folder.File("data");
    spec->fileNameVariable = "<@ARG var>";
    context.tags["<@ARG var>"] = "usedName";
    // The single quotes are dropped, the backslash counts as a slash and the rest is joined to the
    // root. The expected order also fixes that usedName receives the full path before x receives
    // the contents.
    EXPECT_EQ(Run('r', "'.\\in.txt'", "%V", {"x"}), 0);
    EXPECT_EQ(
        context.server.assignments,
        (std::vector<Assignment>{{"usedName", "doc", folder.File("data/in.txt")}, {"x", "local", "inside"}}));

    for (const std::string& name :
         std::vector<std::string>{"../secret.txt", folder.File("secret.txt"), "sub/../../secret.txt"}) {
        SCOPED_TRACE(name);
        context.errors.clear();
        context.server.assignments.clear();
        spec = std::make_unique<TFileQuerySpecification>();
        // With mode d, a name that got through would remove the file, which the check after the
        // loop would show.
        EXPECT_EQ(Run('d', name), -101);
        EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-302});
    }
    EXPECT_EQ(folder.Read("secret.txt"), "outside");
}

TEST_F(FileQueryGeneratorTest, ALinkOutOfTheRootOrNoRootAtAllRefusesThePath) {
    std::filesystem::create_directory(folder.File("data"));
    folder.Write("data/in.txt", "inside");
    // By name the link lies inside the root, but it leads to /etc, so comparing path texts is not
    // enough to refuse it. The file to be written does not exist yet, so there it is the folder
    // holding it that decides.
    std::filesystem::create_directory_symlink("/etc", folder.File("data/escape"));
    context.server.system["fileRoot"] = folder.File("data");
    for (const auto& [mode, name] :
         std::vector<std::pair<char, std::string>>{{'r', "escape/hostname"},
                                                   {'w', "escape/vessa-new.txt"},
                                                   {'r', folder.File("data/escape/passwd")}}) {
        SCOPED_TRACE(name);
        context.errors.clear();
        spec = std::make_unique<TFileQuerySpecification>();
        EXPECT_EQ(Run(mode, name, "x"), -101);
        EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-302});
    }
    EXPECT_FALSE(std::filesystem::exists("/etc/vessa-new.txt"));

    // Without a fileRoot even the file that lay inside the former root is refused, with the same
    // -302.
    context.server.system.erase("fileRoot");
    context.errors.clear();
    spec = std::make_unique<TFileQuerySpecification>();
    EXPECT_EQ(Run('r', folder.File("data/in.txt"), "%V", {"x"}), -101);
    EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-302});
}

TEST_F(FileQueryGeneratorTest, RequestDataCannotAddParentFoldersOrNul) {
    std::filesystem::create_directory(folder.File("data"));
    folder.Write("secret.txt", "outside");
    // The root is the whole scratch folder here, so the resulting path would still lie inside it.
    // The refusal, -301 instead of -302, is due to the parent step coming out of an expanded tag.
    context.tags["<@ARG f>"] = "../secret.txt";
    EXPECT_EQ(Run('w', folder.File("data/<@ARG f>"), "overwritten"), -101);
    EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-301});
    EXPECT_EQ(folder.Read("secret.txt"), "outside");

    context.errors.clear();
    // The length 15 (10 + 1 + 4) keeps the NUL and .log in the value; without it the string would
    // end at secret.txt. A name cut at the NUL would mean the real secret.txt, which has to
    // survive.
    context.tags["<@ARG f>"] = std::string("secret.txt\0.log", 15);
    EXPECT_EQ(Run('d', folder.File("<@ARG f>")), -101);
    EXPECT_EQ(context.ErrorNumbers(), std::vector<int32_t>{-301});
    EXPECT_EQ(folder.Read("secret.txt"), "outside");

    // A parent folder written in the action itself stays allowed.
    context.errors.clear();
    EXPECT_EQ(Run('r', folder.File("data/../secret.txt"), "%V", {"x"}), 0);
    EXPECT_TRUE(context.errors.empty());
}

}  // namespace
