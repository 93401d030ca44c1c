// The stored forms of the catalog objects and the data-source descriptor, byte for byte.

#include "browser/common/Archive.h"
#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDescriptor.h"

#include <gtest/gtest.h>

namespace {

// Takes ints so that values above 127, such as 0xFF, can be listed without a narrowing error; the
// cast keeps the low eight bits.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values) bytes.append(static_cast<char>(value));
    return bytes;
}

// Builds a column whose fields all have known values. The value text is set although it is not
// stored, so it would show up in the expected bytes if it ever leaked into the stored form.
std::unique_ptr<CColumnInfo> Column(const QString& name, int32_t nulls, int32_t key) {
    auto column = std::make_unique<CColumnInfo>();
    column->SetName(name);
    column->SetTypeCode(0x76636861);  // 'vcha'
    column->SetTableName("orders");
    column->SetQualifier("dbo");
    column->SetTitle("Title");
    column->SetValueText("never stored");
    column->SetLength(40);
    column->SetNullsAllowed(nulls != 0);
    column->SetPrimaryKey(key != 0);
    return column;
}

TEST(ArchiveFormTest, TextLengthPrefixesGrowAt255And65535) {
    // Lengths up to 254 take one byte. From 255 a 0xFF marker precedes a 16-bit length, and from
    // 65535 a further 0xFFFF precedes a 32-bit one. Lengths are little-endian: 70000 is 0x11170,
    // stored as 70 11 01 00. The value 65535 itself needs the long form because its 16-bit pattern
    // is the marker.
    const struct {
        int length;
        QByteArray prefix;
    } cases[] = {
        {254, Bytes({254})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {65534, Bytes({0xFF, 0xFE, 0xFF})},
        {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const auto& c : cases) {
        const QString text(c.length, QLatin1Char('x'));
        CArchive store;
        store.WriteString(text);
        EXPECT_EQ(store.Bytes().left(c.prefix.size()), c.prefix) << c.length;
        // The total size proves that one byte is stored per character and nothing follows the
        // text.
        EXPECT_EQ(store.Bytes().size(), c.prefix.size() + c.length) << c.length;
        CArchive load(store.Bytes());
        QString read;
        EXPECT_TRUE(load.ReadString(read));
        EXPECT_EQ(read, text) << c.length;
        EXPECT_EQ(load.Remaining(), 0);
    }
}

TEST(ArchiveFormTest, ColumnStoresItsMembersInOrderAndWidensStoredFlags) {
    auto column = Column("id", 1, 0);
    CArchive store;
    column->Serialize(store);
    // The order is name, type code, table, qualifier, length, the two flags and title. Numbers are
    // little-endian, so the type code appears reversed, and each flag takes two bytes.
    const QByteArray expected =
        Bytes({2,   'i', 'd', 0x61, 0x68, 0x63, 0x76, 6, 'o', 'r', 'd', 'e', 'r', 's', 3,   'd',
               'b', 'o', 40,  0,    0,    0,    1,    0, 0,   0,   5,   'T', 'i', 't', 'l', 'e'});
    EXPECT_EQ(store.Bytes(), expected);

    // Flags stored by another writer: any 16-bit value other than 0 is set.
    QByteArray widened = expected;
    // The name takes bytes 0 to 2, the type code 3 to 6, the table 7 to 13, the qualifier 14 to 17
    // and the length 18 to 21. The nulls flag is therefore at 22 and the key flag at 24; they
    // become 0xFFFF and 0x8000.
    widened[22] = static_cast<char>(0xFF);
    widened[23] = static_cast<char>(0xFF);
    widened[24] = static_cast<char>(0x00);
    widened[25] = static_cast<char>(0x80);
    CColumnInfo flags;
    CArchive flagsLoad(widened);
    ASSERT_TRUE(flags.Serialize(flagsLoad));
    EXPECT_TRUE(flags.AllowsNulls());
    EXPECT_TRUE(flags.IsPrimaryKey()) << "0x8000 is widened without sign";

    CColumnInfo loaded;
    // Loading must leave a member that is not part of the stored form untouched, so this text has
    // to survive.
    loaded.SetValueText("kept");
    CArchive load(expected);
    ASSERT_TRUE(loaded.Serialize(load));
    EXPECT_EQ(loaded.GetName(), "id");
    EXPECT_EQ(loaded.GetTypeCode(), 0x76636861);
    EXPECT_EQ(loaded.GetQualifiedName(), "dbo.orders");
    EXPECT_EQ(loaded.GetLength(), 40);
    EXPECT_TRUE(loaded.AllowsNulls());
    EXPECT_FALSE(loaded.IsPrimaryKey());
    EXPECT_EQ(loaded.GetTitle(), "Title");
    EXPECT_EQ(loaded.GetValueText(), "kept");
}

TEST(ArchiveFormTest, TableStoresItsColumnsAsTaggedObjectsAndReadsThemBack) {
    CTableInfo table;
    table.SetName("orders");
    table.SetOwner("dbo");
    table.SetType("TABLE");
    table.AddColumn(Column("id", 1, 1));
    table.AddColumn(Column("total", 0, 0));
    CArchive store;
    table.Serialize(store);
    const QByteArray& bytes = store.Bytes();
    // After the three texts come a 16-bit count of 2, then the first element's tag: 0xFFFF for a
    // class not yet seen, two zero bytes, and the class name with a 16-bit length of 11.
    const QByteArray head = Bytes({6,   'o', 'r', 'd', 'e', 'r', 's',  3,    'd', 'b', 'o', 5, 'T',
                                   'A', 'B', 'L', 'E', 2,   0,   0xFF, 0xFF, 0,   0,   11,  0}) +
                            "CColumnInfo";
    EXPECT_EQ(bytes.left(head.size()), head);
    // The stored size of column "id", field by field: 3 for the name, 4 for the type code, 7 and 4
    // for table and qualifier, 4 for the length, 2 for each flag and 6 for the title, 32 in all.
    const qsizetype firstColumnSize = 1 + 2 + 4 + 7 + 4 + 4 + 2 + 2 + 6;
    // The second column's tag is 0x8001, the high bit with index 1, so the class name is not
    // written again.
    EXPECT_EQ(bytes.mid(head.size() + firstColumnSize, 2), Bytes({0x01, 0x80})) << "the class by its index";

    CTableInfo loaded;
    CArchive load(bytes);
    ASSERT_TRUE(loaded.Serialize(load));
    EXPECT_EQ(loaded.GetQualifiedName(), "dbo.orders");
    EXPECT_EQ(loaded.GetType(), "TABLE");
    ASSERT_EQ(loaded.Columns().size(), 2u);
    EXPECT_EQ(loaded.Columns()[1]->GetName(), "total");
    EXPECT_TRUE(loaded.Columns()[0]->IsPrimaryKey());
    EXPECT_EQ(load.Remaining(), 0);
}

TEST(ArchiveFormTest, DamagedTablesAreRefusedAndLeaveTheTableAsItWas) {
    CTableInfo source;
    source.SetName("orders");
    source.AddColumn(Column("id", 1, 1));
    CArchive store;
    source.Serialize(store);
    const QByteArray good = store.Bytes();
    // The replacement has the same eleven characters, so the length still fits and only the class
    // name is wrong.
    QByteArray otherClass = good;
    otherClass.replace("CColumnInfo", "CTableInfoX");
    QByteArray hugeCount = good;
    // The name takes 7 bytes and the empty owner and type one each, which puts the count at bytes
    // 9 and 10. It becomes 65534 with a single column behind it.
    hugeCount[9] = static_cast<char>(0xFE);
    hugeCount[10] = static_cast<char>(0xFF);
    const QByteArray damaged[] = {good.left(good.size() - 1), otherClass, hugeCount,
                                  good.left(9) + Bytes({1, 0, 0, 0}) /* a null element */};
    // A failed load must be all or nothing: the name is intact even though it could be read before
    // the damage was reached.
    for (const QByteArray& bytes : damaged) {
        CTableInfo table;
        table.SetName("kept");
        table.AddColumn(Column("mine", 1, 0));
        CArchive load(bytes);
        EXPECT_FALSE(table.Serialize(load));
        EXPECT_FALSE(load.IsGood());
        EXPECT_EQ(table.GetName(), "kept");
        ASSERT_EQ(table.Columns().size(), 1u);
        EXPECT_EQ(table.Columns()[0]->GetName(), "mine");
    }
}

TEST(ArchiveFormTest, DescriptorStoresElevenItemsAndReadsTheLastFiveFromSchema14) {
    CDSPref descriptor;
    descriptor.HostType = 0x6F646263;  // 'odbc'
    const QString texts[] = {"N", "H", "D", "P", "U", "DU", "DP", "M", "MU", "MP"};
    // This is the stored order, in which PWD comes before UID; the texts above pair with it by
    // index.
    QString CDSPref::*members[] = {
        &CDSPref::Name,  &CDSPref::HostName, &CDSPref::DataBase, &CDSPref::PWD,     &CDSPref::UID,
        &CDSPref::DBUID, &CDSPref::DBPWD,    &CDSPref::DBMSName, &CDSPref::DBMSUID, &CDSPref::DBMSPWD};
    for (size_t i = 0; i < std::size(members); ++i) descriptor.*members[i] = texts[i];
    descriptor.SRVUID = "deployment";
    descriptor.AskForLogin = 0;
    CArchive store;
    descriptor.Serialize(store);
    // The host type comes first as four little-endian bytes, followed by the ten texts, each with
    // a one-byte length.
    EXPECT_EQ(store.Bytes(), Bytes({0x63, 0x62, 0x64, 0x6F, 1,   'N', 1, 'H', 1, 'D', 1,   'P', 1,   'U',
                                    2,    'D',  'U',  2,    'D', 'P', 1, 'M', 2, 'M', 'U', 2,   'M', 'P'}));

    CDSPref current;
    CArchive load(store.Bytes());
    ASSERT_TRUE(current.Serialize(load));
    for (size_t i = 0; i < std::size(members); ++i) EXPECT_EQ(current.*members[i], texts[i]);
    EXPECT_EQ(current.SRVUID, "") << "deployment logins are not stored";
    EXPECT_EQ(current.AskForLogin, 1) << "flags are not stored";

    CDSPref older;
    older.DBUID = "mine";
    CArchive oldLoad(store.Bytes());
    // Below schema 14 only the host type and the first five texts are read. The other five stay in
    // the archive: 3 + 3 + 2 + 3 + 3 = 14 bytes.
    oldLoad.documentSchema = 13;
    ASSERT_TRUE(older.Serialize(oldLoad));
    EXPECT_EQ(older.UID, "U");
    EXPECT_EQ(older.DBUID, "mine");
    EXPECT_EQ(oldLoad.Remaining(), 14);

    CDSPref cut;
    cut.Name = "kept";
    // Twelve bytes hold the host type and four texts, so reading fails at UID. The items already
    // read must not reach the descriptor.
    CArchive cutLoad(store.Bytes().left(12));
    EXPECT_FALSE(cut.Serialize(cutLoad));
    EXPECT_EQ(cut.Name, "kept");
    EXPECT_EQ(cut.HostType, 0u);
}

TEST(ArchiveFormTest, DataSourceInfoReplacesAndFreesItsTables) {
    CDSInfo info;
    auto first = std::make_unique<TableList>();
    first->push_back(std::make_unique<CTableInfo>());
    first->back()->AddColumn(Column("a", 1, 0));
    info.SetTables(std::move(first));
    auto second = std::make_unique<TableList>();
    // The raw pointer is taken before the move, to check that SetTables returns the list now owned
    // by the object.
    TableList* kept = second.get();
    EXPECT_EQ(info.SetTables(std::move(second)), kept);
    EXPECT_EQ(info.GetTables(), kept);
    info.FreeTables();
    EXPECT_EQ(info.GetTables(), nullptr);
    CArchive store;
    info.Serialize(store);
    // Four bytes of host type and ten empty texts of one length byte each; the tables add nothing.
    EXPECT_EQ(store.Bytes().size(), 4 + 10) << "stored as a descriptor";
}

}  // namespace
