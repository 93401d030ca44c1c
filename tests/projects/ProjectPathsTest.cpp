/*
 * Checks the project path functions as plain string conversions: a path is encoded against the
 * project file's folder, decoded back, and then forms that are only ever decoded here are tried.
 * The last test covers the helpers that recognise drives, take file names and reject unstorable
 * paths.
 */
#include "shell/ProjectPaths.h"

#include <gtest/gtest.h>

namespace {

const QString kProject = QStringLiteral("/srv/site/site.vep");

// One leading colon stands for the project folder and each further one goes up a level: from
// /srv/site, /x.htm lies two levels up, hence ":::x.htm".
TEST(ProjectPathsTest, EncodesAgainstTheProjectFolderAndDecodesBack) {
    const struct {
        const char* path;
        const char* encoded;
    } cases[] = {
        {"/srv/site/orders.vaf", ":orders.vaf"},
        {"/srv/site/pages/list.htm", ":pages/list.htm"},
        {"/srv/lib/a.inc", "::lib/a.inc"},
        {"/x.htm", ":::x.htm"},
        {"/srv/site2/y.htm", "::site2/y.htm"},  // the folder is no prefix of a longer name
        {"/srv/Site/z.htm", "::Site/z.htm"},    // names differ in case on this system
    };
    for (const auto& c : cases) {
        QString path = QString::fromUtf8(c.path);
        // Both calls rewrite path in place, so the decoding below starts from what this one
        // produced.
        MakeRelativePath(kProject, path);
        EXPECT_EQ(path, QString::fromUtf8(c.encoded)) << c.path;
        MakeAbsolutePath(kProject, path);
        EXPECT_EQ(path, QString::fromUtf8(c.path)) << c.encoded;
    }
}

// Decoding only, since these forms don't round-trip: six colons ask for five levels up where
// /srv/site has two.
TEST(ProjectPathsTest, DecodesTheFormsOtherWritersUse) {
    const struct {
        const char* encoded;
        const char* path;
    } cases[] = {
        {":pages\\list.htm", "/srv/site/pages/list.htm"},  // backslashes of older files
        {"::::::deep.htm", "/deep.htm"},                     // the walk up ends at the root
        {"D:Images:logo.gif", "D:/Images/logo.gif"},         // another drive: decoded, never written
        {"plain.htm", "plain.htm"},
    };
    for (const auto& c : cases) {
        QString path = QString::fromUtf8(c.encoded);
        MakeAbsolutePath(kProject, path);
        EXPECT_EQ(path, QString::fromUtf8(c.path)) << c.encoded;
    }
    QString empty;
    MakeAbsolutePath(kProject, empty);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(ProjectPathsTest, NamesDrivesFileNamesAndStorablePaths) {
    EXPECT_TRUE(HasDriveLetter("C:\\Web\\a.vaf"));
    EXPECT_FALSE(HasDriveLetter(":a.vaf"));
    EXPECT_FALSE(HasDriveLetter("D:Images:logo.gif"));
    EXPECT_EQ(GetFileNameFromPath("::common.inc"), "common.inc");
    EXPECT_EQ(GetFileNameFromPath("D:Images:logo.gif"), "logo.gif");
    EXPECT_EQ(GetFileNameFromPath(":pages\\list.htm"), "list.htm");
    EXPECT_EQ(GetFileNameFromPath("/srv/a.htm"), "a.htm");
    EXPECT_TRUE(IsStorableProjectPath("/srv/site/a b.htm"));
    // Decoding turns inner colons and backslashes into slashes, so a name holding either would
    // come back as another path.
    EXPECT_FALSE(IsStorableProjectPath("/srv/a:b.htm"));
    EXPECT_FALSE(IsStorableProjectPath("/srv/a\\b.htm"));
}

}  // namespace
