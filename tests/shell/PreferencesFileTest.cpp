/*
 * Checks the preferences file, a sequence of records that each have a ten-byte header and a
 * payload, both through the class and byte by byte. RawRecord and WriteRaw put exact bytes on
 * disk, including damaged ones, while Append and Find go through CPreferencesFile as a caller
 * would. An open instance locks the others out, so the helpers use short-lived objects and the
 * tests close or drop theirs before another one opens the file.
 */
#include "platform/FileException.h"
#include "platform/MessageBox.h"
#include "platform/QtTestEnvironment.h"
#include "platform/UserFolders.h"
#include "shell/PreferencesFile.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

constexpr int32_t kKey = CPreferencesFile::kFieldTitleKey;

// A named payload as the callers build it: the name in a 129-byte field, the text, its zero.
QByteArray NamedPayload(const QByteArray& name, const QByteArray& text) {
    // Zero-filled, so a name of up to 128 bytes is followed by at least one zero and the text
    // starts at offset 129.
    QByteArray payload(129, '\0');
    payload.replace(0, name.size(), name);
    return payload + text + '\0';
}

// Lays out the header by hand: the key at offset 0, the kind at 4 and the length at 6, all
// little-endian. The length is passed apart from the payload so that a test can claim more bytes
// than it supplies.
QByteArray RawRecord(int32_t key, int16_t kind, uint32_t length, const QByteArray& payload) {
    QByteArray bytes(10, '\0');
    qToLittleEndian(key, bytes.data());
    qToLittleEndian(kind, bytes.data() + 4);
    qToLittleEndian(length, bytes.data() + 6);
    return bytes + payload;
}

class PreferencesFileTest : public IsolatedUserTest {
  protected:
    QString PrefsPath() { return UserProfileFolder() + "/" + UserLoginName() + ".prf"; }
    QByteArray Content(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void WriteRaw(const QString& path, const QByteArray& bytes) {
        // The user's folder may not exist yet, and opening a file does not create it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The local object releases the file on return; otherwise the next Append or Find could not
    // open it.
    void Append(const QByteArray& name, const QByteArray& text) {
        CPreferencesFile preferences;
        ASSERT_TRUE(preferences.OpenForUser());
        QByteArray payload = NamedPayload(name, text);
        preferences.AppendRecord(kKey, std::make_unique<QByteArray>(payload), 1);
    }
    QByteArray Find(const QByteArray& name) {
        CPreferencesFile preferences;
        MemoryHandle block;
        if (!preferences.FindNamedRecord(kKey, name, block)) return "<none>";
        // Skips the 129-byte name field, which leaves the text and its closing zero.
        return RecordName(block->mid(129));
    }
};

TEST_F(PreferencesFileTest, FirstOpenCreatesAnEmptyFileAndAnAppendAddsTenPlusN) {
    CPreferencesFile preferences;
    ASSERT_TRUE(preferences.OpenForUser());
    EXPECT_EQ(preferences.Path(), PrefsPath());
    EXPECT_EQ(QFileInfo(PrefsPath()).size(), 0);
    preferences.AppendRecord(kKey, std::make_unique<QByteArray>("abc"), 1);
    preferences.AppendRecord(kKey, std::make_unique<QByteArray>(), 1);  // an empty block writes nothing
    preferences.AppendRecord(kKey, nullptr, 1);
    preferences.CloseFile();
    // Ten header bytes and three of payload. The size is given because the bytes contain zeros, at
    // which a plain C string would end.
    EXPECT_EQ(Content(PrefsPath()), QByteArray("\x54\x64\x6c\x46\x01\x00\x03\x00\x00\x00"
                                               "abc",
                                               13))
        << "key, kind and length little-endian";
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(PrefsPath()).constData(), &info), 0);
    // Only the owner may read and write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PreferencesFileTest, OpeningNeverEmptiesAnExistingFile) {
    QByteArray record = RawRecord(kKey, 1, 3, "xyz");
    WriteRaw(PrefsPath(), record);
    CPreferencesFile preferences;
    ASSERT_TRUE(preferences.OpenForUser());
    preferences.CloseFile();
    EXPECT_EQ(Content(PrefsPath()), record);
}

// Of the two "orders.id" records the later one wins. Case counts, and neither a shorter nor a
// longer name matches.
TEST_F(PreferencesFileTest, NamedLookupIsExactAndTakesTheLastMatch) {
    Append("orders.id", "First");
    Append("orders.id", "Second");
    Append("ORDERS.ID", "Upper");
    Append("orders.identity", "Longer");
    struct Case {
        const char* name;
        const char* found;
    } cases[] = {{"orders.id", "Second"},
                 {"ORDERS.ID", "Upper"},
                 {"Orders.id", "<none>"},
                 {"orders.i", "<none>"},
                 {"orders.identity", "Longer"}};
    for (const Case& c : cases) EXPECT_EQ(Find(c.name), QByteArray(c.found)) << c.name;
}

TEST_F(PreferencesFileTest, FindRecordWalksForwardAndHandsOutAZeroTerminatedCopy) {
    // A record with another key and no payload stands between the two snippets, so the search has
    // to step over it to reach the second.
    WriteRaw(PrefsPath(), RawRecord(CPreferencesFile::kSnippetKey, 1, 2, "s1") + RawRecord(kKey, 7, 0, "") +
                              RawRecord(CPreferencesFile::kSnippetKey, 2, 2, "s2"));
    CPreferencesFile preferences;
    MemoryHandle block;
    // Starts at -1 so that the final 0 is known to come from FindRecord.
    int16_t kind = -1;
    QList<QByteArray> found;
    while (preferences.FindRecord(CPreferencesFile::kSnippetKey, block, kind)) found << *block;
    // Two stored bytes come back as three: the copy carries an added zero.
    EXPECT_EQ(found, QList<QByteArray>({QByteArray("s1\0", 3), QByteArray("s2\0", 3)}));
    EXPECT_EQ(kind, 0) << "reset when nothing more is found";
    EXPECT_EQ(block, nullptr);
}

TEST_F(PreferencesFileTest, HostileLengthsEndTheScanWithoutReadingPastTheFile) {
    // An intact record precedes the damaged tail, so it must still be found, and a full scan must
    // count exactly one record. The tails claim 100 bytes where 5 follow, claim the largest 32-bit
    // length, or stop after 4 or 7 of the 10 header bytes.
    QByteArray good =
        RawRecord(kKey, 1, quint32(NamedPayload("t.c", "Title").size()), NamedPayload("t.c", "Title"));
    struct Case {
        const char* what;
        QByteArray tail;
    } cases[] = {
        {"claims more than is left", RawRecord(kKey, 1, 100, "short")},
        {"claims four gigabytes", RawRecord(kKey, 1, 0xFFFFFFFFu, "x")},
        {"header cut after the key", QByteArray("\x54\x64\x6c\x46", 4)},
        {"header cut in the length", QByteArray("\x54\x64\x6c\x46\x01\x00\x05", 7)},
    };
    for (const Case& c : cases) {
        WriteRaw(PrefsPath(), good + c.tail);
        EXPECT_EQ(Find("t.c"), QByteArray("Title")) << c.what;
        CPreferencesFile preferences;
        int records = 0;
        while (preferences.ReadRecord()) ++records;
        EXPECT_EQ(records, 1) << c.what;
    }
}

TEST_F(PreferencesFileTest, RemoveRewritesWithoutTheNamedRecordsAndDropsADamagedTail) {
    Append("a.x", "1");
    Append("b.y", "2");
    Append("a.x", "3");
    QByteArray before = Content(PrefsPath());
    {
        CPreferencesFile preferences;
        // Removing a name that does not occur still succeeds and leaves the content the same.
        EXPECT_TRUE(preferences.RemoveRecord(kKey, "zzz"));
        EXPECT_FALSE(preferences.IsOpen()) << "closed after the rewrite";
    }
    EXPECT_EQ(Content(PrefsPath()), before) << "nothing to remove: identical content";

    QFile file(PrefsPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // A record that claims 50 bytes but has 3. It belongs to neither name, yet the rewrite below
    // drops it.
    file.write(RawRecord(kKey, 1, 50, "cut"));
    // Closed first, so the bytes are on disk before RemoveRecord reads the file.
    file.close();
    CPreferencesFile preferences;
    EXPECT_TRUE(preferences.RemoveRecord(kKey, "a.x"));
    EXPECT_EQ(Find("a.x"), QByteArray("<none>"));
    EXPECT_EQ(Find("b.y"), QByteArray("2"));
    // One record is left: 10 header bytes, 129 for the name, one for "2" and one for its zero, 141
    // in all.
    EXPECT_EQ(QFileInfo(PrefsPath()).size(), 10 + NamedPayload("b.y", "2").size());
    EXPECT_EQ(QDir(UserProfileFolder()).entryList(QDir::Files).filter(".tmp"), QStringList())
        << "no temporary file is left behind";
}

TEST_F(PreferencesFileTest, AnOpenInstanceKeepsOthersOut) {
    CPreferencesFile holder;
    ASSERT_TRUE(holder.OpenForUser());
    CPreferencesFile other;
    EXPECT_FALSE(other.OpenForUser());
    // Removing needs the file too, so it fails while the holder has it open.
    EXPECT_FALSE(other.RemoveRecord(kKey, "a"));
    holder.CloseFile();
    EXPECT_TRUE(other.OpenForUser()) << "a later call tries again";
}

TEST(PreferencesFileName, NamedAfterTheUserOrVessaEditor) {
    EXPECT_EQ(CPreferencesFile::FileNameForUser("alice"), "/alice.prf");
    EXPECT_EQ(CPreferencesFile::FileNameForUser(""), "/VessaEditor.prf");
    // A login name of 254 characters is still used; at 255, as with an empty one, the fixed name
    // takes over.
    EXPECT_EQ(CPreferencesFile::FileNameForUser(QString(254, 'u')), "/" + QString(254, 'u') + ".prf");
    EXPECT_EQ(CPreferencesFile::FileNameForUser(QString(255, 'u')), "/VessaEditor.prf");
}

class ConvertOldPrefsTest : public PreferencesFileTest {
  protected:
    void SetUp() override {
        PreferencesFileTest::SetUp();
        // Answers the question without showing a box and records its text. It reads answer_ at the
        // time of the call, so a test can change the answer between two conversions.
        previous_ = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            asked_ << request.text;
            return answer_;
        });
    }
    void TearDown() override {
        // The responder refers to this fixture, so it must be replaced before the fixture is
        // destroyed.
        SetMessageBoxResponder(previous_);
        PreferencesFileTest::TearDown();
    }
    QString OldPath() { return UserProfileFolder() + "/Vessa_Editor_Prefs"; }
    MessageBoxResponder previous_;
    QStringList asked_;
    int answer_ = IDYES;
};

TEST_F(ConvertOldPrefsTest, YesReplacesTheCurrentFileNoDeletesTheOldOne) {
    QByteArray old = RawRecord(CPreferencesFile::kSnippetKey, 1, 4, "snip");
    WriteRaw(OldPath(), old);
    WriteRaw(PrefsPath(), RawRecord(kKey, 1, 3, "cur"));
    CPreferencesFile().ConvertOldPrefs();
    ASSERT_EQ(asked_.size(), 1);
    EXPECT_TRUE(asked_[0].startsWith("A 2.02 version of the Vessa Editor preferences file has been found."));
    EXPECT_EQ(Content(PrefsPath()), old);
    EXPECT_FALSE(QFile::exists(OldPath()));

    answer_ = IDNO;
    // Twice the old content, so it differs from the current file and a wrong replacement would
    // show.
    WriteRaw(OldPath(), old + old);
    CPreferencesFile().ConvertOldPrefs();
    EXPECT_FALSE(QFile::exists(OldPath()));
    EXPECT_EQ(Content(PrefsPath()), old) << "the current file is untouched";
}

TEST_F(ConvertOldPrefsTest, NothingHappensWithoutAnOldFile) {
    CPreferencesFile().ConvertOldPrefs();
    // Without an old file the user is not asked at all.
    EXPECT_TRUE(asked_.isEmpty());
}

}  // namespace
