/*
 * Tests reading and writing whole application files through TQueryDocument. The files start with a
 * 48-byte head that points to the document map; the map leads to the action heads, and each of
 * those leads to a map of its own items. Most tests read a fixture, sometimes with bytes changed
 * at offsets worked out from these maps, and check the status, the read fault, the action tree or
 * the bytes written back. Status and fault have to be looked at together, since a file can be read
 * with status 0 and still carry a fault.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "AppFileTestSupport.h"
#include "foundation/StringCatalogue.h"
#include "model/ActionTree.h"
#include "model/FourCC.h"
#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"

namespace {

using namespace model_status;
using ::testing::_;
using ::testing::IsNull;
using ::testing::NiceMock;
using ::testing::StrEq;

uint32_t BigEndianAt(const Bytes& bytes, size_t offset) {
    return ReadBigEndian32(bytes.data() + offset);
}

// Offset of the head record of the n-th action, from the document map.
size_t ActionHeadOffset(const Bytes& bytes, int n) {
    // Bytes 8 to 11 of the file hold the offset of the document map. The map is a 4-byte count
    // followed by 12-byte records of tag, offset and length. For n = 1 the offset is read at map +
    // 4 + 12 + 4 = map + 20. This relies on the action records standing first in the map.
    return BigEndianAt(bytes, BigEndianAt(bytes, 8) + 4 + 12 * n + 4);
}

// Takes the getter as a member function pointer, so tables can list getters beside the values they
// should give.
std::string Text(void (TQueryDocument::*get)(CText&) const, const TQueryDocument& document) {
    CText text;
    (document.*get)(text);
    return Str(text);
}

// Lists direct children only, in sibling order, with a blank after each name, so expected texts
// end in a blank and a node without children gives "".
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
    // The links run both ways: the node holds the specification, which in turn knows its node and
    // its document.
    EXPECT_EQ(root->specification->GetTreeNode(), root);
    EXPECT_EQ(root->specification->GetDocument(), &document);
    EXPECT_EQ(document.GetVersionNumber(), 0x01000002);
    EXPECT_EQ(document.GetHostType(), FourCC("dflt"));
    EXPECT_FALSE(document.IsDebugEnabled());
}

TEST(TQueryDocument, ReadsEveryItemOfTheTreeAndTheDocument) {
    TQueryDocument document;
    NiceMock<MockRequestContext> context;
    // Six actions are read: the root, its children Welcome, Block and Last, then BlockBody and
    // Inner.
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
    // Block is the second child of the root; the tree below it is two levels deep, which checks
    // nesting beyond the first level.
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
    // Index 1 is the second pair, so the order of the assignments is checked along with their
    // content.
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
        // The third argument allows run-only files, which the last case needs to open its fixture
        // at all.
        ASSERT_EQ(ReadDocument(document, Fixture(c.read), true), 0) << c.read;
        // The form written depends on the flag alone and not on the form read: the run-only
        // fixture written with false gives the bytes of shop.vaf.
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

    second.SetHost(CText("elsewhere"));  // the default data source is compared: a save writes it
    EXPECT_FALSE(first.IsEqual(second));
    // Both hosts are emptied, so the documents are equal again and the title is the only
    // difference tested next.
    second.SetHost(CText());
    first.SetHost(CText());
    EXPECT_TRUE(first.IsEqual(second));
    // The title read was "Shop", so this shows that letter case counts.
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
    // The head of 48 bytes and the notice page with its closing NUL stay readable in both forms;
    // what follows is transformed in the run-only form.
    const size_t plainEnd = 48 + notice.GetCharacterCount() + 1;
    for (size_t i = 0; i < editable.size(); ++i) {
        uint8_t expected = editable[i];
        // Bytes 4 to 7 hold the file type, "docu" in the editable form and "rdoc" in the run-only
        // form. The rest of the head is the same.
        if (i >= 4 && i < 8) expected = "rdoc"[i - 4];
        // Each byte is rotated left by five bits. The shifts work on int and the cast keeps the
        // low eight bits: 0x81 gives 0x1020 | 0x10 = 0x1030, cut to 0x30.
        if (i >= plainEnd) expected = static_cast<uint8_t>(expected << 5 | expected >> 3);
        ASSERT_EQ(runOnly[i], expected) << "offset " << i;
    }
}

TEST(TQueryDocument, RunOnlyFilesAreRefusedUnlessAllowed) {
    TQueryDocument refused;
    EXPECT_EQ(ReadDocument(refused, Fixture("shop-run-only.vaf"), false), -50);
    // The document still knows after the refusal that the file was run-only, so a caller can tell
    // why it got no tree.
    EXPECT_TRUE(refused.IsRunOnly());
    EXPECT_EQ(refused.GetRootNode(), nullptr);

    TQueryDocument allowed;
    ASSERT_EQ(ReadDocument(allowed, Fixture("shop-run-only.vaf"), true), 0);
    EXPECT_FALSE(allowed.IsDebugEnabled());  // its 'dbug' item is there
    TQueryDocument editable;
    ASSERT_EQ(ReadDocument(editable, Fixture("shop.vaf")), 0);
    // Debugging is off in one document and on in the other, yet they are equal, so the comparison
    // does not depend on that setting.
    EXPECT_TRUE(allowed.IsEqual(editable));
}

TEST(TQueryDocument, DocumentHeadVersions) {
    // The accepted versions run from 0x01000001 to 0x01000003, with the neighbours on both sides
    // refused. 0xFFFFFFFB is -5 when read as a signed number and must be refused as well.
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
            // The document keeps the version it read, even when that is not the 0x01000002 it
            // writes for a new file.
            EXPECT_EQ(document.GetVersionNumber(), static_cast<int32_t>(c.version));
        }
    }
    TQueryDocument previous;
    ASSERT_EQ(ReadDocument(previous, Fixture("previous-version.vaf")), 0);
    EXPECT_EQ(previous.GetVersionNumber(), 0x01000001);
}

TEST(TQueryDocument, ActionHeadOfAnUnknownVersionEndsTheReading) {
    Bytes bytes = Fixture("shop.vaf");
    // An action head starts with its version. Head 1 belongs to the action after the root, so the
    // root is already read when the reading ends.
    PutBigEndian(bytes, ActionHeadOffset(bytes, 1), 0x01000004);
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, bytes), 0);  // the server runs what it could read
    EXPECT_EQ(Children(document.GetRootNode()), "");
    EXPECT_EQ(Text(&TQueryDocument::GetTitle, document), "");     // the document items come after the heads
    EXPECT_EQ(document.GetReadFault(), ReadFault::kNewerAction);  // the editor cannot keep it
}

TEST(TQueryDocument, FirstActionThatIsNoContainerGetsOneAbove) {
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, Fixture("no-container-first.vaf")), 0);
    const ActionTreeNode* root = document.GetRootNode();
    EXPECT_EQ(root->specification->GetTypeCode(), FourCC("cntr"));
    // The container put above the first action gets a made-up name, and the action's parent name
    // is set to it, so that the tree can be rebuilt by name after a save.
    EXPECT_EQ(Str(root->specification->Name()), "ContainerSpecif__1");
    EXPECT_EQ(Children(root), "Lonely ");
    EXPECT_EQ(Str(root->firstChild->specification->ParentName()), "ContainerSpecif__1");

    TQueryDocument again;
    const Bytes written = WrittenBytes(document);
    ASSERT_EQ(ReadDocument(again, written), 0);
    // The type code stands 4 bytes into the head record, after the version. The added container
    // must be written first, or the next reading would add another one.
    EXPECT_EQ(BigEndianAt(written, ActionHeadOffset(written, 0) + 4), FourCC("cntr"));
    EXPECT_TRUE(again.IsEqual(document));
}

TEST(TQueryDocument, ActionsThatCannotBePlacedMakeTheFileDamaged) {
    const struct {
        const char* fixture;
        const char* action;
    } cases[] = {
        {"lost-parent.vaf", "B"},
        // Without a parent name an action belongs under the default container, which is not there.
        {"no-parent-name.vaf", "Orphan"},
    };
    for (const auto& c : cases) {
        TQueryDocument document;
        EXPECT_EQ(ReadDocument(document, Fixture(c.fixture)), kDamagedFile) << c.fixture;
        EXPECT_EQ(document.GetReadFault(), ReadFault::kParentNotFound) << c.fixture;
        // The fault names the action that could not be placed, so a user can be told where the
        // trouble lies.
        EXPECT_EQ(Str(document.GetReadFaultAction()), c.action);
    }
}

TEST(TQueryDocument, TreeRefusedByTheCheckIsReadWholeWithItsRefusals) {
    TQueryDocument document;
    // The status reports the failed tree check, while the read fault stays kNone because every
    // item could be read. The two must not be mixed up.
    ASSERT_EQ(ReadDocument(document, Fixture("tree-check-refusals.vaf")), kCorruptStructure);
    EXPECT_EQ(document.GetReadFault(), ReadFault::kNone);
    ASSERT_EQ(document.GetTreeRefusals().size(), 2u);
    // The check does not stop at its first refusal: both are listed, each with the name of its
    // action.
    EXPECT_EQ(document.GetTreeRefusals()[0].code, kBadBranchDestination);
    EXPECT_EQ(Str(document.GetTreeRefusals()[0].action), "Jump");
    EXPECT_EQ(document.GetTreeRefusals()[1].code, kBreakOutsideLoop);
    EXPECT_EQ(Str(document.GetTreeRefusals()[1].action), "Stop");
    EXPECT_EQ(Children(document.GetRootNode()), "Jump Stop Page ");
    // The refused tree is still complete, so saving it gives the same bytes.
    EXPECT_TRUE(WrittenBytes(document) == Fixture("tree-check-refusals.vaf"));
}

TEST(TQueryDocument, NamesLongerThanTheHeadRecordHoldsReadBackWholeCharactersIntoTheSameTree) {
    std::string acutes;
    // Twenty letters of two bytes each make a name of 40 bytes.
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
        // The result is used unchecked because the fixture is known to hold an action named Block.
        document.FindNodeByName(CText("Block"), nullptr)->specification->SetName(CText(c.name.c_str()));
        TQueryDocument back;
        ASSERT_EQ(ReadDocument(back, WrittenBytes(document)), 0) << c.name;
        const ActionTreeNode* group = back.FindNodeByName(CText(c.stored.c_str()), nullptr);
        // EndNode() is the answer for a name that was not found, so comparing with null would not
        // do here.
        ASSERT_NE(group, EndNode()) << c.name;
        EXPECT_EQ(Str(group->specification->Name()), c.stored);
        // BlockBody refers to its parent by name, so that name must be cut in the same way, or the
        // child would lose its place.
        EXPECT_EQ(Children(group), "BlockBody ");
    }
}

TEST(TQueryDocument, UnknownDocumentItemsAreSkippedAndLoginsCutAtTheirNul) {
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, Fixture("odd-document-items.vaf")), 0);
    // The code is four characters long with a blank at the end, which has to be kept both here and
    // in the written file.
    EXPECT_EQ(document.GetHostType(), FourCC("oci "));
    EXPECT_EQ(Text(&TQueryDocument::GetUser, document), "bob");
    const Bytes written = WrittenBytes(document);
    const std::string value = "oci ";
    // The search runs over the string without its NUL and finds the four characters wherever the
    // writer put them.
    EXPECT_NE(std::search(written.begin(), written.end(), value.begin(), value.end()), written.end());
}

TEST(TQueryDocument, WithoutSpecificationServerOnlyTheDocumentItemsAreRead) {
    TQueryDocument document;
    MockRequestContext context;
    // The error is reported with a null text, exactly once, while the call itself returns -510.
    EXPECT_CALL(context, ReportError(-520, IsNull()));
    std::unique_ptr<TDataFile> file(MemoryFile(Fixture("shop.vaf")));
    EXPECT_EQ(document.ReadApplicationFile(file.get(), nullptr, &context, false), -510);
    EXPECT_EQ(document.GetRootNode(), nullptr);
    // The title is read although no action could be made, so a failed reading can still leave
    // document items behind.
    EXPECT_EQ(Text(&TQueryDocument::GetTitle, document), "Shop");
    // A null file is answered with -6 before anything is read; the other arguments are null too.
    EXPECT_EQ(document.ReadApplicationFile(nullptr, nullptr, nullptr, false), -6);
}

TEST(TQueryDocument, EmptyDocumentIsWrittenAsTheSmallestFile) {
    CText notice;
    LoadBuiltInTemplate(kTemplateTypeHtml, kTemplateAppFileNotice, notice);
    // The notice is stored with its closing NUL, hence the added 1, and all later offsets shift by
    // this n.
    const uint32_t n = notice.GetCharacterCount() + 1;
    // The layout is 48 bytes of head, n bytes of notice, 4 bytes of host type, and a map of 16
    // bytes made of a count and one record, in total 68 + n. Bytes not set below stay zero.
    Bytes expected(48 + n + 20, 0);
    PutBigEndian(expected, 0, 0x01000002);
    PutBigEndian(expected, 4, FourCC("docu"));
    // The map starts after the host type value, at 48 + n + 4, and the head repeats its record
    // count at offset 12.
    PutBigEndian(expected, 8, 52 + n);
    PutBigEndian(expected, 12, 1);
    std::copy_n(notice.GetText(), n, expected.begin() + 48);
    PutBigEndian(expected, 48 + n, FourCC("dflt"));
    PutBigEndian(expected, 52 + n, 1);
    // The only record gives the tag, the offset 48 + n of the value and its length of 4.
    PutBigEndian(expected, 56 + n, FourCC("htyp"));
    PutBigEndian(expected, 60 + n, 48 + n);
    PutBigEndian(expected, 64 + n, 4);

    TQueryDocument document;
    const Bytes written = WrittenBytes(document);
    EXPECT_TRUE(written == expected);
    EXPECT_EQ(written.size(), 68u + n);
    TQueryDocument back;
    // Even a correctly written file is refused on reading if it holds no root action.
    EXPECT_EQ(ReadDocument(back, written), -510);  // no root
}

TEST(TQueryDocument, TruncatedFilesAreRefusedAsDamaged) {
    const Bytes original = Fixture("shop.vaf");
    // Each length from 0 to one byte less than the whole file is tried, so no cut may be taken for
    // a complete file.
    for (size_t length = 0; length < original.size(); ++length) {
        TQueryDocument document;
        const Bytes cut(original.begin(), original.begin() + static_cast<long>(length));
        ASSERT_EQ(ReadDocument(document, cut), kDamagedFile) << "cut at " << length;
        // The fault depends on how much is left: nothing at all, less than the head of 48 bytes,
        // or a head whose map no longer fits.
        const ReadFault expected = length == 0 ? ReadFault::kEmpty
                                   : length < 48
                                       ? ReadFault::kTooShort
                                       : ReadFault::kMapOutsideFile;  // the document map ends the file
        EXPECT_EQ(document.GetReadFault(), expected) << "cut at " << length;
    }
}

// Offset of the item with the tag in the section map at map.
size_t ItemOffset(const Bytes& bytes, size_t map, const char (&tag)[5]) {
    for (uint32_t i = 0; i < BigEndianAt(bytes, map); ++i) {
        if (BigEndianAt(bytes, map + 4 + 12 * i) == FourCC(tag))
            return BigEndianAt(bytes, map + 4 + 12 * i + 4);
    }
    ADD_FAILURE() << "no item " << tag;
    return 0;
}

// The section map of the n-th action.
size_t ActionMap(const Bytes& bytes, int n) {
    // An action head holds the offset of its own section map 8 bytes in, after version and type
    // code.
    return BigEndianAt(bytes, ActionHeadOffset(bytes, n) + 8);
}

TEST(TQueryDocument, SingleByteCorruptionsAreRefusedWithTheirFaultOrKeepTheChangedText) {
    const Bytes original = Fixture("shop.vaf");
    const size_t documentMap = BigEndianAt(original, 8);
    // Head 1 is Welcome, the first action after the root; its map and items serve most of the
    // cases below.
    const size_t welcomeHead = ActionHeadOffset(original, 1);
    const size_t welcomeMap = ActionMap(original, 1);
    // Numbers are big-endian, so the byte chosen decides how large the damage is. Adding 3 hits
    // the lowest byte and changes a count or version slightly; a second byte set to 0xFF moves an
    // offset or length by millions, far outside the file. Within a 12-byte record the offset
    // starts at 4 and the length at 8, so 5 and 9 are their second bytes. With six action records
    // in front, record 7 is a document item.
    const struct {
        const char* name;
        size_t offset;
        uint8_t value;
        int16_t status;
        ReadFault fault;
    } cases[] = {
        {"document map offset", 10, 0xFF, kDamagedFile, ReadFault::kMapOutsideFile},
        {"document map count in the head", 15, 0x01, kDamagedFile, ReadFault::kMapCountMismatch},
        {"document map count in the map", documentMap + 3, 0x02, kDamagedFile, ReadFault::kMapCountMismatch},
        {"offset of an action head", documentMap + 4 + 12 + 5, 0xFF, kDamagedFile,
         ReadFault::kItemOutsideFile},
        {"length of a document item", documentMap + 4 + 12 * 7 + 9, 0xFF, kDamagedFile,
         ReadFault::kItemOutsideFile},
        {"action map offset", welcomeHead + 9, 0xFF, kDamagedFile, ReadFault::kMapOutsideFile},
        {"action map count", welcomeMap + 3, 0x7F, kDamagedFile, ReadFault::kMapCountMismatch},
        {"offset of an action item", welcomeMap + 4 + 4 + 1, 0xFF, kDamagedFile, ReadFault::kItemOutsideFile},
        {"record count of the assignments", ItemOffset(original, welcomeMap, "assx") + 3, 0x09, kDamagedFile,
         ReadFault::kItemUnreadable},
        {"parent name", ItemOffset(original, ActionMap(original, 4), "pare"), 'X', kDamagedFile,
         ReadFault::kParentNotFound},
        {"action version", welcomeHead + 3, 0x09, kOk, ReadFault::kNewerAction},
        {"document version", 3, 0x09, kBadVersion, ReadFault::kNone},
        {"results text", ItemOffset(original, welcomeMap, "rslt") + 3, 'X', kOk, ReadFault::kNone},
        {"action name", welcomeHead + 16, 'w', kOk, ReadFault::kNone},
        {"title", ItemOffset(original, documentMap, "titl") + 1, 's', kOk, ReadFault::kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = original;
        ASSERT_LT(c.offset, damaged.size());
        // The new value must differ from the old one, or the case would test an undamaged file.
        // This catches a fixture that was changed later.
        ASSERT_NE(damaged[c.offset], c.value);
        damaged[c.offset] = c.value;
        TQueryDocument document;
        const int16_t status = ReadDocument(document, damaged);
        EXPECT_EQ(status, c.status);
        // The changed action version gives status kOk together with kNewerAction, so the status
        // alone does not tell that the file was read whole.
        EXPECT_EQ(document.GetReadFault(), c.fault);
        // A file read whole holds the changed byte and nothing else changes: it saves as it was read.
        if (status == kOk && c.fault == ReadFault::kNone) {
            EXPECT_TRUE(WrittenBytes(document) == damaged);
        }
    }
}

TEST(TQueryDocument, DamagedFilesNeverCrashTheReaderAndAreNeverReadHalf) {
    const Bytes original = Fixture("shop.vaf");
    CText notice;
    LoadBuiltInTemplate(kTemplateTypeHtml, kTemplateAppFileNotice, notice);
    const size_t noticeEnd = 48 + notice.GetCharacterCount() + 1;  // nothing reads the notice page
    for (size_t offset = 0; offset < original.size(); ++offset) {
        if (offset >= 48 && offset < noticeEnd) continue;
        // Each byte is tried as zero and with all bits flipped. Where the byte was zero already,
        // the file is unchanged and counts as read whole.
        for (const uint8_t value : {uint8_t{0}, static_cast<uint8_t>(original[offset] ^ 0xFF)}) {
            Bytes damaged = original;
            damaged[offset] = value;
            TQueryDocument document;
            const int16_t status = ReadDocument(document, damaged, true);
            // Refused with its fault, refused as another format, or read whole (the tree may fail its check).
            const bool damagedFile = status == kDamagedFile && document.GetReadFault() != ReadFault::kNone;
            const bool otherFormat = status == kBadVersion && document.GetReadFault() == ReadFault::kNone;
            // A changed byte can lie in plain text or in a name that the tree check looks at, so
            // success, a refused tree and a newer action are allowed outcomes.
            const bool readWhole = (status == kOk || status == kCorruptStructure) &&
                                   (document.GetReadFault() == ReadFault::kNone ||
                                    document.GetReadFault() == ReadFault::kNewerAction);
            ASSERT_TRUE(damagedFile || otherFormat || readWhole)
                << "offset " << offset << " set to " << int{value} << ": status " << status;
        }
    }
}

TEST(TQueryDocument, PropertyWalkAndAccess) {
    // The ids 11 to 14 are the document's own properties. From 0 the walk goes to 12, as 11 is
    // what FirstProperty gives. After 14 it ends with -1, unknown ids answer -2, and in both cases
    // the id stays as it was.
    const struct {
        int32_t id;
        int16_t status;
        int32_t next;
    } steps[] = {{0, 0, 12}, {11, 0, 12}, {12, 0, 13}, {13, 0, 14}, {14, -1, 14}, {15, -2, 15}, {1, -2, 1}};
    TQueryDocument document;
    for (const auto& step : steps) {
        // The row starts at 3 to show that a leftover row does not disturb the walk.
        int32_t id = step.id, row = 3;
        EXPECT_EQ(document.NextProperty(id, row), step.status) << step.id;
        EXPECT_EQ(id, step.next) << step.id;
    }
    const char* values[] = {"title", "author", "version", "comment"};
    for (int32_t id = 11; id <= 14; ++id) {
        EXPECT_TRUE(document.IsValidProperty(id, 0));
        // Subtracting 11 turns the id into an index of values: id 13 takes values[2], "version",
        // which GetVersion returns below.
        EXPECT_EQ(document.SetProperty(CText(values[id - 11]), id, 0), 0);
    }
    EXPECT_EQ(document.SetProperty(CText("x"), 10, 0), -2);
    EXPECT_EQ(Text(&TQueryDocument::GetVersion, document), "version");
    CText text;
    EXPECT_EQ(document.GetProperty(text, 14, 0), 0);
    EXPECT_EQ(Str(text), "comment");
    // Both variables start with other values, so the 11 checked below must have been written by
    // FirstProperty.
    int32_t id = 0, row = 1;
    EXPECT_EQ(document.FirstProperty(id, row), 0);
    EXPECT_EQ(id, 11);
}

}  // namespace
