/*
 * Checks the registry functions, which keep keys and values in a per-user file: value types and
 * sizes, key handling, flushing, merging between two processes, and loading of damaged or unusual
 * content. The tests work through handles to keys under HKEY_CURRENT_USER and judge the outcome by
 * return codes, by the file at RegistryFile(), or by a second read. A change is pending in memory
 * until its key is flushed or closed, so a test that looks at the file must do one of these first.
 */
#include "platform/QtTestEnvironment.h"
#include "platform/Registry.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>

namespace {

class RegistryTest : public IsolatedUserTest {
  protected:
    // Opens the key, creating it if absent; the caller closes the handle. EXPECT is used because
    // ASSERT does not compile in a function that returns a value, so a failure here is recorded
    // and the test goes on.
    HKEY Create(const QString& path, uint32_t access = KEY_ALL_ACCESS) {
        HKEY key = nullptr;
        EXPECT_EQ(RegistryCreateKey(HKEY_CURRENT_USER, path, access, &key), ERROR_SUCCESS);
        return key;
    }
    QByteArray FileContent() {
        QFile file(RegistryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(RegistryTest, QueryDeliversTypeSizeAndRefusesSmallBuffers) {
    HKEY key = Create("Software\\Test");
    ASSERT_EQ(RegistrySetDword(key, "Count", 0x01020304), ERROR_SUCCESS);
    ASSERT_EQ(RegistrySetString(key, "Name", "abc"), ERROR_SUCCESS);
    // The zero in the middle shows that binary data is measured by the stored size, not up to a
    // terminator.
    const char blob[3] = {1, 0, 2};
    ASSERT_EQ(RegistrySetValue(key, "Blob", REG_BINARY, blob, 3), ERROR_SUCCESS);

    // Sizes are in bytes, and a string's includes its terminating zero: "abc" gives 4. "NAME"
    // finds the value set as "Name", since names match whatever their case.
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t size;
    } cases[] = {{"Count", REG_DWORD, 4}, {"NAME", REG_SZ, 4}, {"Blob", REG_BINARY, 3}};
    for (const Case& c : cases) {
        // With a null buffer the call succeeds and only reports the type and the needed size.
        uint32_t type = 0, size = 0;
        EXPECT_EQ(RegistryQueryValue(key, c.name, &type, nullptr, &size), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
        char small[8] = {};
        // One byte too few, so Count is asked with 3: the call must refuse and put the needed 4
        // back into smallSize, from which a caller can size its next buffer.
        uint32_t smallSize = c.size - 1;
        EXPECT_EQ(RegistryQueryValue(key, c.name, &type, small, &smallSize), ERROR_MORE_DATA) << c.name;
        EXPECT_EQ(smallSize, c.size) << c.name;
    }
    uint32_t number = 0;
    EXPECT_EQ(RegistryQueryDword(key, "Count", &number), ERROR_SUCCESS);
    EXPECT_EQ(number, 0x01020304u);
    // "abc" with its zero is four bytes, as long as a number, so only the type can be the ground
    // for refusing it.
    EXPECT_EQ(RegistryQueryDword(key, "Name", &number), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegistryQueryValue(key, "Missing", nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegistryCloseKey(key);
}

// The type alone does not make a number: the data must also be exactly four bytes long.
TEST_F(RegistryTest, ShortOrLongDwordIsNotADword) {
    HKEY key = Create("Software\\Test");
    const char three[3] = {1, 2, 3};
    const char five[5] = {1, 2, 3, 4, 5};
    RegistrySetValue(key, "Three", REG_DWORD, three, 3);
    RegistrySetValue(key, "Five", REG_DWORD, five, 5);
    // A marker value: it must still be 7 after both refusals, so a failed query leaves the
    // caller's variable as it was.
    uint32_t number = 7;
    EXPECT_EQ(RegistryQueryDword(key, "Three", &number), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegistryQueryDword(key, "Five", &number), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(number, 7u);
    RegistryCloseKey(key);
}

TEST_F(RegistryTest, TextTypesReadAlikeUpToTheFirstZero) {
    HKEY key = Create("Software\\Test");
    // sizeof counts 8 bytes, both zeros included, so "two" is really stored and the reader has to
    // stop at the first zero by itself.
    const char expandable[] = "one\0two";
    RegistrySetValue(key, "Expand", REG_EXPAND_SZ, expandable, sizeof expandable);
    RegistrySetValue(key, "Multi", REG_MULTI_SZ, expandable, sizeof expandable);
    for (const char* name : {"Expand", "Multi"}) {
        QString text;
        EXPECT_EQ(RegistryQueryString(key, name, &text), ERROR_SUCCESS);
        EXPECT_EQ(text, "one") << name;
    }
    RegistryCloseKey(key);
}

TEST_F(RegistryTest, KeysOpenCreateDeleteAndEnumerate) {
    HKEY missing = nullptr;
    EXPECT_EQ(RegistryOpenKey(HKEY_CURRENT_USER, "Software\\Nope", KEY_READ, &missing), ERROR_FILE_NOT_FOUND);

    bool created = false;
    HKEY parent = nullptr;
    ASSERT_EQ(RegistryCreateKey(HKEY_CURRENT_USER, "Software\\App", KEY_ALL_ACCESS, &parent, &created),
              ERROR_SUCCESS);
    EXPECT_TRUE(created);
    // Created out of order, to make the sorting visible below. Closing a handle leaves its key in
    // place.
    for (const char* child : {"beta", "Alpha", "gamma"})
        RegistryCloseKey(Create(QString("Software\\App\\") + child));
    RegistrySetDword(parent, "z", 1);
    RegistrySetDword(parent, "a", 2);

    QString name;
    QStringList keys, values;
    // Indexes count from 0 without gaps, and the first result other than success ends the list.
    for (uint32_t i = 0; RegistryEnumKey(parent, i, &name) == ERROR_SUCCESS; ++i) keys << name;
    for (uint32_t i = 0; RegistryEnumValue(parent, i, &name) == ERROR_SUCCESS; ++i) values << name;
    // Subkeys come sorted although beta was created first, while values keep the order they were
    // set in, z before a.
    EXPECT_EQ(keys, QStringList({"Alpha", "beta", "gamma"}));
    EXPECT_EQ(values, QStringList({"z", "a"}));

    // The other spelling must find the existing key. created is still true from the first call, so
    // the false expected below has to be written by this one.
    HKEY again = nullptr;
    ASSERT_EQ(RegistryCreateKey(HKEY_CURRENT_USER, "software\\APP", KEY_READ, &again, &created),
              ERROR_SUCCESS);
    EXPECT_FALSE(created);
    // Access belongs to the handle, not the key: parent, open on the same key with full access,
    // can still change it.
    EXPECT_EQ(RegistrySetDword(again, "x", 1), ERROR_ACCESS_DENIED);

    // A key that still has subkeys is refused; Alpha, which has none, can go.
    EXPECT_EQ(RegistryDeleteKey(HKEY_CURRENT_USER, "Software\\App"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegistryDeleteKey(parent, "Alpha"), ERROR_SUCCESS);
    EXPECT_EQ(RegistryDeleteKey(parent, "Alpha"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegistryDeleteValue(parent, "z"), ERROR_SUCCESS);
    EXPECT_EQ(RegistryDeleteValue(parent, "z"), ERROR_FILE_NOT_FOUND);

    // This handle outlives its key. Writing through it reports the deletion instead of bringing
    // the key back, and it still has to be closed.
    HKEY child = Create("Software\\App\\beta");
    EXPECT_EQ(RegistryDeleteKey(parent, "beta"), ERROR_SUCCESS);
    EXPECT_EQ(RegistrySetDword(child, "x", 1), ERROR_KEY_DELETED);
    for (HKEY key : {child, again, parent}) RegistryCloseKey(key);
}

TEST_F(RegistryTest, ChangesReachTheFileOnlyWhenFlushedWithPrivateMode) {
    HKEY key = Create("Software\\Test");
    RegistrySetString(key, "Name", "value");
    EXPECT_FALSE(QFile::exists(RegistryFile()));
    ASSERT_EQ(RegistryFlushKey(key), ERROR_SUCCESS);
    struct stat info {};
    ASSERT_EQ(stat(RegistryFile().toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Loosens the mode on purpose: the next flush has to end with 0600 again rather than take over
    // the mode it finds.
    chmod(RegistryFile().toUtf8().constData(), 0644);
    RegistrySetString(key, "Name", "changed");
    ASSERT_EQ(RegistryFlushKey(key), ERROR_SUCCESS);
    struct stat after {};
    ASSERT_EQ(stat(RegistryFile().toUtf8().constData(), &after), 0);
    EXPECT_NE(after.st_ino, info.st_ino) << "replaced whole, never rewritten in place";
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    // The lock file stays beside the registry after a flush, so it belongs in the expected list.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList({"registry", "registry.lock"}))
        << "no temporary file left behind";
    RegistryCloseKey(key);
}

TEST_F(RegistryTest, TwoProcessesMergeTheirChanges) {
    HKEY key = Create("Software\\Shared");
    // Both values reach the file before the fork, so the two processes start from the same
    // content.
    RegistrySetDword(key, "Kept", 1);
    RegistrySetDword(key, "Overwritten", 1);
    ASSERT_EQ(RegistryFlushKey(key), ERROR_SUCCESS);

    // The other editor is forked before this one's pending change, so it cannot write that change itself:
    // only the merge on this side's flush can bring it to the file.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    if (child == 0) {
        char byte = 0;
        // Without its own copy of the write end open, the child's read ends with 0 bytes if the
        // parent goes away without writing, and the child exits with 2 instead of waiting forever.
        close(go[1]);
        if (read(go[0], &byte, 1) != 1) _exit(2);
        HKEY other = nullptr;
        RegistryCreateKey(HKEY_CURRENT_USER, "Software\\Shared", KEY_ALL_ACCESS, &other);
        RegistrySetDword(other, "Theirs", 3);
        RegistrySetDword(other, "Overwritten", 4);
        // _exit skips destructors and exit handlers, so the child neither runs the rest of the
        // test nor tears down the fixture the parent still uses. The code tells the parent whether
        // the write succeeded.
        _exit(RegistryCloseKey(other) == ERROR_SUCCESS ? 0 : 1);
    }
    close(go[0]);
    RegistrySetDword(key, "Mine", 2);  // pending while the other editor writes
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    int status = -1;
    // The file may be looked at only after the child has ended; a status of 0 means a normal exit
    // with code 0.
    waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
    QFile file(RegistryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("Theirs=")) << written.constData();
    EXPECT_FALSE(written.contains("Mine=")) << "the other editor wrote only its own changes";

    // Closing merges the pending change into the file as it now stands. Only Mine is pending here:
    // Overwritten was flushed as 1 before the child set it to 4, so 4 must stay and the 1 in this
    // process's memory must not return.
    ASSERT_EQ(RegistryCloseKey(key), ERROR_SUCCESS);
    HKEY reread = Create("Software\\Shared", KEY_READ);
    uint32_t value = 0;
    for (auto [name, expected] : {std::pair{"Kept", 1u}, {"Mine", 2u}, {"Theirs", 3u}, {"Overwritten", 4u}}) {
        EXPECT_EQ(RegistryQueryDword(reread, name, &value), ERROR_SUCCESS) << name;
        EXPECT_EQ(value, expected) << name;
    }
    RegistryCloseKey(reread);
}

TEST_F(RegistryTest, DamagedFileLoadsWhatParses) {
    QFile file(RegistryFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each bad line fails in its own way: a value before any key, an odd number of hex digits,
    // characters that are not hex, a type that is not a number, a line without the form of a
    // value, and an empty key name. The value after "[]" must not be counted to the key before it.
    file.write(
        "VessaRegistry 1\n"
        "orphan=4:01000000\n"
        "[Software\\Good]\n"
        "ok=4:05000000\n"
        "oddhex=3:123\n"
        "badhex=3:zz\n"
        "notype=abc:00\n"
        "garbage line\n"
        "[]\n"
        "skipped=4:01000000\n");
    // Closing writes out QFile's buffer, so the content is on disk before the registry reads it.
    file.close();
    HKEY key = nullptr;
    ASSERT_EQ(RegistryOpenKey(HKEY_CURRENT_USER, "Software\\Good", KEY_READ, &key), ERROR_SUCCESS);
    QString name;
    QStringList values;
    for (uint32_t i = 0; RegistryEnumValue(key, i, &name) == ERROR_SUCCESS; ++i) values << name;
    EXPECT_EQ(values, QStringList{"ok"});
    RegistryCloseKey(key);
}

TEST_F(RegistryTest, OddNamesSurviveTheFile) {
    // The name holds the characters that the file itself uses as marks, namely the equals sign,
    // brackets and line break, besides a percent sign and a letter outside ASCII.
    const QString name = QString::fromUtf8("a=b [c] %d \xc3\xa9\n");
    HKEY key = Create("Software\\Odd Key [1]");
    RegistrySetString(key, name, "v");
    // The empty name is a value of its own and must survive the file too.
    RegistrySetString(key, "", "default");
    ASSERT_EQ(RegistryCloseKey(key), ERROR_SUCCESS);
    QFile::copy(RegistryFile(), RegistryFile() + ".copy");
    qputenv("VESSA_REGISTRY", (RegistryFile() + ".copy").toUtf8());  // a fresh read of the same content
    HKEY reread = nullptr;
    ASSERT_EQ(RegistryOpenKey(HKEY_CURRENT_USER, "Software\\Odd Key [1]", KEY_READ, &reread), ERROR_SUCCESS);
    QString text;
    EXPECT_EQ(RegistryQueryString(reread, name, &text), ERROR_SUCCESS);
    EXPECT_EQ(text, "v");
    EXPECT_EQ(RegistryQueryString(reread, "", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, "default");
    RegistryCloseKey(reread);
}

}  // namespace
