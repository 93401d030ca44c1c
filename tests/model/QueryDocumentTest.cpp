#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "AppFileTestSupport.h"
#include "foundation/StringCatalogue.h"
#include "model/ActionTree.h"
#include "model/FourCC.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"

namespace {

using ::testing::_;
using ::testing::IsNull;
using ::testing::NiceMock;
using ::testing::StrEq;

uint32_t BigEndianAt(const Bytes& bytes, size_t offset) {
    return ReadBigEndian32(bytes.data() + offset);
}

void PutBigEndian(Bytes& bytes, size_t offset, uint32_t value) {
    WriteBigEndian32(bytes.data() + offset, value);
}

// Offset of the head record of the n-th action, from the document map.
size_t ActionHeadOffset(const Bytes& bytes, int n) {
    return BigEndianAt(bytes, BigEndianAt(bytes, 8) + 4 + 12 * n + 4);
}

std::string Text(void (TQueryDocument::*get)(CText&) const, const TQueryDocument& document) {
    CText text;
    (document.*get)(text);
    return Str(text);
}

std::string Children(const ActionTreeNode* node) {
    std::string names;
    for (const ActionTreeNode* child = node->firstChild; child != nullptr; child = child->nextSibling) {
        names += Str(child->specification->Name()) + " ";
    }
    return names;
}

TEST(TQueryDocument, ReadsAMinimalFileWithOneRootContainer) {
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, Fixture("minimal.vaf")), 0);
    const ActionTreeNode* root = document.GetRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->IsRoot());
    EXPECT_EQ(root->specification->GetTypeCode(), FourCC("cntr"));
    EXPECT_EQ(Str(root->specification->Name()), "Root");
    EXPECT_EQ(root->firstChild, nullptr);
    EXPECT_EQ(root->specification->GetTreeNode(), root);
    EXPECT_EQ(root->specification->GetDocument(), &document);
    EXPECT_EQ(document.GetVersionNumber(), 0x01000002);
    EXPECT_EQ(document.GetHostType(), FourCC("dflt"));
    EXPECT_FALSE(document.IsDebugEnabled());
}

TEST(TQueryDocument, ReadsEveryItemOfTheTreeAndTheDocument) {
    TQueryDocument document;
    NiceMock<MockRequestContext> context;
    EXPECT_CALL(context, OnActionRead(0)).Times(6);
    ASSERT_EQ(ReadDocument(document, Fixture("shop.vaf"), false, &context), 0);

    const struct {
        void (TQueryDocument::*get)(CText&) const;
        const char* value;
    } items[] = {
        {&TQueryDocument::GetDataSourceName, "Sales"}, {&TQueryDocument::GetHost, "db1"},
        {&TQueryDocument::GetDatabase, "shop"},        {&TQueryDocument::GetUser, "alice"},
        {&TQueryDocument::GetPassword, "s3cret"},      {&TQueryDocument::GetDbms, "pgsql"},
        {&TQueryDocument::GetDbmsUser, "dbadmin"},     {&TQueryDocument::GetDbmsPassword, "dbpass"},
        {&TQueryDocument::GetDatabaseUser, "reader"},  {&TQueryDocument::GetDatabasePassword, "readpass"},
        {&TQueryDocument::GetForm, "form text"},       {&TQueryDocument::GetAstSignature, "sig"},
        {&TQueryDocument::GetComment, "the shop"},     {&TQueryDocument::GetAuthor, "Ann"},
        {&TQueryDocument::GetTitle, "Shop"},           {&TQueryDocument::GetVersion, "1.0"},
    };
    for (const auto& item : items) EXPECT_EQ(Text(item.get, document), item.value);
    EXPECT_EQ(document.GetHostType(), FourCC("odbc"));
    EXPECT_TRUE(document.IsDebugEnabled());
    EXPECT_GT(document.GetSizeEstimate(), 1000);

    const ActionTreeNode* root = document.GetRootNode();
    EXPECT_EQ(Children(root), "Welcome Block Last ");
    const ActionTreeNode* block = root->firstChild->nextSibling;
    EXPECT_EQ(Children(block), "BlockBody ");
    EXPECT_EQ(Children(block->firstChild), "Inner ");

    const TQuerySpecification* welcome = root->firstChild->specification;
    EXPECT_EQ(welcome->GetTypeCode(), FourCC("null"));
    EXPECT_EQ(welcome->GetPushFlag(), 1);
    CText text;
    welcome->GetResultsHtml(text);
    EXPECT_EQ(Str(text), "<p>Hello <@ARG name></p>");
    CGlobalAssignmentArray pairs;
    welcome->GetAssignments(pairs);
    ASSERT_EQ(pairs.GetCount(), 2u);
    EXPECT_EQ(Str(pairs.GetAt(1)->name), "count");
    EXPECT_EQ(Str(pairs.GetAt(1)->value), "3");
}

TEST(TQueryDocument, WriterFormFixturesWriteBackByteForByte) {
    const struct {
        const char* read;
        bool runOnly;
        const char* expected;
    } cases[] = {
        {"minimal.vaf", false, "minimal.vaf"},
        {"shop.vaf", false, "shop.vaf"},
        {"shop.vaf", true, "shop-run-only.vaf"},
        {"shop-run-only.vaf", false, "shop.vaf"},
    };
    for (const auto& c : cases) {
        TQueryDocument document;
        ASSERT_EQ(ReadDocument(document, Fixture(c.read), true), 0) << c.read;
        EXPECT_TRUE(WrittenBytes(document, c.runOnly) == Fixture(c.expected))
            << c.read << " as " << c.expected;
    }
}

TEST(TQueryDocument, ReadWriteReadGivesAnEqualDocument) {
    TQueryDocument first;
    ASSERT_EQ(ReadDocument(first, Fixture("shop.vaf")), 0);
    const Bytes written = WrittenBytes(first);
    TQueryDocument second;
    ASSERT_EQ(ReadDocument(second, written), 0);
    EXPECT_TRUE(first.IsEqual(second));
    EXPECT_TRUE(WrittenBytes(second) == written);

    second.SetHost(CText("elsewhere"));  // the default data source is not compared
    EXPECT_TRUE(first.IsEqual(second));
    second.SetTitle(CText("shop"));
    EXPECT_FALSE(first.IsEqual(second));
    TQueryDocument empty;
    EXPECT_FALSE(first.IsEqual(empty));
}

TEST(TQueryDocument, RunOnlyFormDiffersByTypeAndTransformAfterTheNoticePage) {
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, Fixture("shop.vaf")), 0);
    const Bytes editable = WrittenBytes(document, false);
    const Bytes runOnly = WrittenBytes(document, true);
    ASSERT_EQ(editable.size(), runOnly.size());
    CText notice;
    LoadBuiltInTemplate(kTemplateTypeHtml, kTemplateAppFileNotice, notice);
    const size_t plainEnd = 48 + notice.GetCharacterCount() + 1;
    for (size_t i = 0; i < editable.size(); ++i) {
        uint8_t expected = editable[i];
        if (i >= 4 && i < 8) expected = "rdoc"[i - 4];
        if (i >= plainEnd) expected = static_cast<uint8_t>(expected << 5 | expected >> 3);
        ASSERT_EQ(runOnly[i], expected) << "offset " << i;
    }
}

TEST(TQueryDocument, RunOnlyFilesAreRefusedUnlessAllowed) {
    TQueryDocument refused;
    EXPECT_EQ(ReadDocument(refused, Fixture("shop-run-only.vaf"), false), -50);
    EXPECT_TRUE(refused.IsRunOnly());
    EXPECT_EQ(refused.GetRootNode(), nullptr);

    TQueryDocument allowed;
    ASSERT_EQ(ReadDocument(allowed, Fixture("shop-run-only.vaf"), true), 0);
    EXPECT_FALSE(allowed.IsDebugEnabled());  // its 'dbug' item is there
    TQueryDocument editable;
    ASSERT_EQ(ReadDocument(editable, Fixture("shop.vaf")), 0);
    EXPECT_TRUE(allowed.IsEqual(editable));
}

TEST(TQueryDocument, DocumentHeadVersions) {
    const struct {
        uint32_t version;
        int16_t status;
    } cases[] = {
        {0x01000001, 0},  {0x01000002, 0},  {0x01000003, 0},
        {0x01000004, -5}, {0x01000000, -5}, {0xFFFFFFFB, -5},
    };
    for (const auto& c : cases) {
        Bytes bytes = Fixture("minimal.vaf");
        PutBigEndian(bytes, 0, c.version);
        TQueryDocument document;
        EXPECT_EQ(ReadDocument(document, bytes), c.status) << std::hex << c.version;
        if (c.status == 0) {
            EXPECT_EQ(document.GetVersionNumber(), static_cast<int32_t>(c.version));
        }
    }
    TQueryDocument previous;
    ASSERT_EQ(ReadDocument(previous, Fixture("previous-version.vaf")), 0);
    EXPECT_EQ(previous.GetVersionNumber(), 0x01000001);
}

TEST(TQueryDocument, ActionHeadOfAnUnknownVersionEndsTheReading) {
    Bytes bytes = Fixture("shop.vaf");
    PutBigEndian(bytes, ActionHeadOffset(bytes, 1), 0x01000004);
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, bytes), 0);
    EXPECT_EQ(Children(document.GetRootNode()), "");
    EXPECT_EQ(Text(&TQueryDocument::GetTitle, document), "");  // the document items come after the heads
}

TEST(TQueryDocument, FirstActionThatIsNoContainerGetsOneAbove) {
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, Fixture("no-container-first.vaf")), 0);
    const ActionTreeNode* root = document.GetRootNode();
    EXPECT_EQ(root->specification->GetTypeCode(), FourCC("cntr"));
    EXPECT_EQ(Str(root->specification->Name()), "ContainerSpecif__1");
    EXPECT_EQ(Children(root), "Lonely ");
    EXPECT_EQ(Str(root->firstChild->specification->ParentName()), "ContainerSpecif__1");

    TQueryDocument again;
    const Bytes written = WrittenBytes(document);
    ASSERT_EQ(ReadDocument(again, written), 0);
    EXPECT_EQ(BigEndianAt(written, ActionHeadOffset(written, 0) + 4), FourCC("cntr"));
    EXPECT_TRUE(again.IsEqual(document));
}

TEST(TQueryDocument, ParentsThatCannotBeFoundFailTheRead) {
    TQueryDocument lost;
    EXPECT_EQ(ReadDocument(lost, Fixture("lost-parent.vaf")), -510);
    EXPECT_EQ(Children(lost.GetRootNode()), "G ");  // what was read stays

    // Without a parent name an action belongs under the default container, which is not there.
    Bytes bytes = Fixture("map-count-mismatch.vaf");
    const std::string from = "ContainerSpecif__1", to = "ContainerSpecif__2";
    for (auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end()); at != bytes.end();
         at = std::search(at, bytes.end(), from.begin(), from.end())) {
        at = std::copy(to.begin(), to.end(), at);
    }
    TQueryDocument renamed;
    EXPECT_EQ(ReadDocument(renamed, bytes), -510);
}

TEST(TQueryDocument, NamesLongerThanTheHeadRecordHoldsReadBackWholeCharactersIntoTheSameTree) {
    std::string acutes;
    for (int i = 0; i < 20; ++i) acutes += "\xC3\xA9";
    const struct {
        std::string name;
        std::string stored;
    } cases[] = {
        {std::string(40, 'g'), std::string(31, 'g')},
        {acutes, acutes.substr(0, 30)},                      // UTF-8: 15 whole letters
        {std::string(40, '\xE9'), std::string(31, '\xE9')},  // windows-1252: one byte each
        {"a" + acutes, "a" + acutes.substr(0, 30)},
    };
    for (const auto& c : cases) {
        TQueryDocument document;
        ASSERT_EQ(ReadDocument(document, Fixture("shop.vaf")), 0);
        document.FindNodeByName(CText("Block"), nullptr)->specification->SetName(CText(c.name.c_str()));
        TQueryDocument back;
        ASSERT_EQ(ReadDocument(back, WrittenBytes(document)), 0) << c.name;
        const ActionTreeNode* group = back.FindNodeByName(CText(c.stored.c_str()), nullptr);
        ASSERT_NE(group, EndNode()) << c.name;
        EXPECT_EQ(Str(group->specification->Name()), c.stored);
        EXPECT_EQ(Children(group), "BlockBody ");
    }
}

TEST(TQueryDocument, UnknownDocumentItemsAreSkippedAndLoginsCutAtTheirNul) {
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, Fixture("odd-document-items.vaf")), 0);
    EXPECT_EQ(document.GetHostType(), FourCC("oci "));
    EXPECT_EQ(Text(&TQueryDocument::GetUser, document), "bob");
    const Bytes written = WrittenBytes(document);
    const std::string value = "oci ";
    EXPECT_NE(std::search(written.begin(), written.end(), value.begin(), value.end()), written.end());
}

TEST(TQueryDocument, WithoutSpecificationServerOnlyTheDocumentItemsAreRead) {
    TQueryDocument document;
    MockRequestContext context;
    EXPECT_CALL(context, ReportError(-520, IsNull()));
    std::unique_ptr<TDataFile> file(MemoryFile(Fixture("shop.vaf")));
    EXPECT_EQ(document.ReadApplicationFile(file.get(), nullptr, &context, false), -510);
    EXPECT_EQ(document.GetRootNode(), nullptr);
    EXPECT_EQ(Text(&TQueryDocument::GetTitle, document), "Shop");
    EXPECT_EQ(document.ReadApplicationFile(nullptr, nullptr, nullptr, false), -6);
}

TEST(TQueryDocument, EmptyDocumentIsWrittenAsTheSmallestFile) {
    CText notice;
    LoadBuiltInTemplate(kTemplateTypeHtml, kTemplateAppFileNotice, notice);
    const uint32_t n = notice.GetCharacterCount() + 1;
    Bytes expected(48 + n + 20, 0);
    PutBigEndian(expected, 0, 0x01000002);
    PutBigEndian(expected, 4, FourCC("docu"));
    PutBigEndian(expected, 8, 52 + n);
    PutBigEndian(expected, 12, 1);
    std::copy_n(notice.GetText(), n, expected.begin() + 48);
    PutBigEndian(expected, 48 + n, FourCC("dflt"));
    PutBigEndian(expected, 52 + n, 1);
    PutBigEndian(expected, 56 + n, FourCC("htyp"));
    PutBigEndian(expected, 60 + n, 48 + n);
    PutBigEndian(expected, 64 + n, 4);

    TQueryDocument document;
    const Bytes written = WrittenBytes(document);
    EXPECT_TRUE(written == expected);
    EXPECT_EQ(written.size(), 68u + n);
    TQueryDocument back;
    EXPECT_EQ(ReadDocument(back, written), -510);  // no root
}

TEST(TQueryDocument, DamagedFilesNeverCrashTheReader) {
    const Bytes original = Fixture("shop.vaf");
    CText notice;
    LoadBuiltInTemplate(kTemplateTypeHtml, kTemplateAppFileNotice, notice);
    const size_t noticeEnd = 48 + notice.GetCharacterCount() + 1;  // nothing reads the notice page
    for (size_t length = 0; length < original.size(); ++length) {
        if (length > 48 && length < noticeEnd) continue;
        TQueryDocument document;
        ReadDocument(document, Bytes(original.begin(), original.begin() + static_cast<long>(length)), true);
    }
    for (size_t offset = 0; offset < original.size(); ++offset) {
        if (offset >= 48 && offset < noticeEnd) continue;
        for (const uint8_t value : {uint8_t{0}, static_cast<uint8_t>(original[offset] ^ 0xFF)}) {
            Bytes damaged = original;
            damaged[offset] = value;
            TQueryDocument document;
            ReadDocument(document, damaged, true);
        }
    }
}

TEST(TQueryDocument, PropertyWalkAndAccess) {
    const struct {
        int32_t id;
        int16_t status;
        int32_t next;
    } steps[] = {{0, 0, 12}, {11, 0, 12}, {12, 0, 13}, {13, 0, 14}, {14, -1, 14}, {15, -2, 15}, {1, -2, 1}};
    TQueryDocument document;
    for (const auto& step : steps) {
        int32_t id = step.id, row = 3;
        EXPECT_EQ(document.NextProperty(id, row), step.status) << step.id;
        EXPECT_EQ(id, step.next) << step.id;
    }
    const char* values[] = {"title", "author", "version", "comment"};
    for (int32_t id = 11; id <= 14; ++id) {
        EXPECT_TRUE(document.IsValidProperty(id, 0));
        EXPECT_EQ(document.SetProperty(CText(values[id - 11]), id, 0), 0);
    }
    EXPECT_EQ(document.SetProperty(CText("x"), 10, 0), -2);
    EXPECT_EQ(Text(&TQueryDocument::GetVersion, document), "version");
    CText text;
    EXPECT_EQ(document.GetProperty(text, 14, 0), 0);
    EXPECT_EQ(Str(text), "comment");
    int32_t id = 0, row = 1;
    EXPECT_EQ(document.FirstProperty(id, row), 0);
    EXPECT_EQ(id, 11);
}

}  // namespace
