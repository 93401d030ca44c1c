/*
 * Checks how an action specification is stored as tagged items, read back, walked by property,
 * compared and cloned. WrittenAction does the storing: its constructor writes a specification, its
 * head and its section map to a temporary file, then keeps the bytes in memory. ReadInto reads
 * those bytes into a second specification, so a test fills the original first, then writes it,
 * then compares. Other tests pass hand-made items to ReadItem, or open fixture files through a
 * document, to reach damaged and versioned input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFileTestSupport.h"
#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/ContainerSpecification.h"
#include "model/ModelStatus.h"
#include "model/QuerySpecification.h"
#include "model/SectionIterator.h"

namespace {

// Writes one action at offset 0 of a file and reads it back into a new specification.
struct WrittenAction {
    // Write runs before head.Write because it fills the head, including the map offset and count
    // that the loop below uses. The file is closed before it is read by path. The folder is local
    // to the constructor, so later reads work from bytes and not from the file.
    explicit WrittenAction(TQuerySpecification& specification) {
        TemporaryFolder folder;
        const std::string path = folder / "action";
        TDataFile out;
        EXPECT_EQ(out.Open(CText(path.c_str()), TDataFile::kWrite), 0);
        uint32_t position = 0;
        EXPECT_EQ(specification.Write(&out, position, head), 0);
        EXPECT_EQ(head.Write(out, position), 0);
        EXPECT_EQ(out.Close(), 0);
        bytes = ReadFileBytes(path);
        std::unique_ptr<TDataFile> in(MemoryFile(bytes));
        CQuerySectionIterator map(*in, head.mapOffset, head.mapCount);
        while (const SectionEntry* entry = map.Next()) tags += std::string(Tag(entry->tag)) + " ";
    }

    // Reads from the stored bytes, so it can be called repeatedly. The version goes into a copy of
    // the head, which leaves the head as written for other checks. The status of Read is returned
    // unchecked, for the caller to judge.
    int16_t ReadInto(TQuerySpecification& specification, int32_t version = 0x01000002) {
        std::unique_ptr<TDataFile> in(MemoryFile(bytes));
        HeadRecord read = head;
        read.version = version;
        return specification.Read(in.get(), read);
    }

    // Takes the code apart from its highest byte down, so 0x70757368 gives "push". Each cast keeps
    // the low eight bits of the shifted value.
    static std::string Tag(uint32_t code) {
        return {static_cast<char>(code >> 24), static_cast<char>(code >> 16), static_cast<char>(code >> 8),
                static_cast<char>(code)};
    }

    // Filled by Write. Its mapOffset and mapCount are positions within bytes, so the two belong
    // together.
    HeadRecord head;
    Bytes bytes;
    // Tags in map order, each followed by a space. A tag that itself ends in a space, such as 'err
    // ', therefore shows two spaces in the expected strings.
    std::string tags;
};

// The expected strings fix the order of the items as well as their presence. A text set to ""
// leaves no item, just like one that was not set, while 'push' and 'expd' appear even for an
// untouched specification.
TEST(TQuerySpecification, WritesOnlyTextsWithCharactersAndAlwaysTheFlags) {
    const struct {
        std::function<void(TQuerySpecification&)> fill;
        const char* tags;
    } cases[] = {
        {[](TQuerySpecification&) {}, "push expd "},
        {[](TQuerySpecification& s) { s.SetResultsHtml(CText("x")); }, "rslt push expd "},
        {[](TQuerySpecification& s) { s.SetResultsHtml(CText("")); }, "push expd "},
        {[](TQuerySpecification& s) {
             // The setters run in a different order from the expected tags: the comment is set
             // second but 'cmnt' comes after the assignments. The order in the file is thus the
             // writer's own.
             s.SetParentName(CText("p"));
             s.SetComment(CText("c"));
             s.SetErrorHtml(CText("e"));
             s.SetNoResultsHtml(CText("n"));
             // One array of pairs yields two items, 'assx' and then 'assn'.
             CGlobalAssignmentArray pairs;
             pairs.Add(CText("a"), CText("b"));
             s.SetAssignments(pairs);
         },
         "pare none err  assx assn cmnt push expd "},
    };
    for (const auto& c : cases) {
        TQuerySpecification specification;
        c.fill(specification);
        EXPECT_EQ(WrittenAction(specification).tags, c.tags);
    }
}

// A name of 40 characters keeps its first 31, and index 31 holds the closing NUL.
TEST(TQuerySpecification, HeadCarriesVersionTypeAndANameCutTo31Characters) {
    TQuerySpecification specification;
    specification.SetName(CText(std::string(40, 'n').c_str()));
    WrittenAction written(specification);
    EXPECT_EQ(written.head.version, 0x01000002);
    EXPECT_EQ(written.head.type, FourCC("null"));
    CText name;
    written.head.GetName(name);
    EXPECT_EQ(Str(name), std::string(31, 'n'));
    EXPECT_EQ(written.head.name[31], '\0');
}

// IsEqual leaves the parent name out, so that name is checked on its own. The format version comes
// from the head handed to Read.
TEST(TQuerySpecification, ItemsReadBackAsWritten) {
    TQuerySpecification original;
    original.SetResultsHtml(CText("<p>r</p>"));
    original.SetNoResultsHtml(CText("none"));
    original.SetErrorHtml(CText("err"));
    original.SetComment(CText("note"));
    original.SetParentName(CText("Parent"));
    original.SetPushFlag(1);
    original.SetExpandedFlag(1);
    WrittenAction written(original);
    TQuerySpecification back;
    ASSERT_EQ(written.ReadInto(back), 0);
    EXPECT_TRUE(back.IsEqual(original));
    EXPECT_EQ(Str(back.ParentName()), "Parent");
    EXPECT_EQ(back.GetFormatVersion(), 0x01000002);
    // Every item read counts towards the size estimate.
    EXPECT_GT(back.GetSizeEstimate(), TQuerySpecification().GetSizeEstimate() + 30);
}

// A value of 300 characters does not fit the short item, so the full text can come back through
// 'assx' alone. The second half of the test reads the 'assn' item by itself to show what it holds.
TEST(TQuerySpecification, LongAssignmentValuesSurviveThroughTheLongItem) {
    const std::string value(300, 'v');
    TQuerySpecification original;
    CGlobalAssignmentArray pairs;
    pairs.Add(CText("name"), CText(value.c_str()));
    pairs.Add(CText("other"), CText("2"));
    original.SetAssignments(pairs);
    WrittenAction written(original);

    TQuerySpecification back;
    ASSERT_EQ(written.ReadInto(back), 0);
    CGlobalAssignmentArray read;
    back.GetAssignments(read);
    ASSERT_EQ(read.GetCount(), 2u);  // 'assn' is skipped once 'assx' gave the pairs
    EXPECT_EQ(Str(read.GetAt(0)->name), "name");
    EXPECT_EQ(Str(read.GetAt(0)->value), value);

    // The short item alone holds the first 255 characters.
    std::unique_ptr<TDataFile> in(MemoryFile(written.bytes));
    CQuerySectionIterator map(*in, written.head.mapOffset, written.head.mapCount);
    // A fresh specification that is given no 'assx' item, so its pairs can come from nowhere else.
    TQuerySpecification shortOnly;
    while (const SectionEntry* entry = map.Next()) {
        if (entry->tag == FourCC("assn")) {
            ASSERT_EQ(shortOnly.ReadItem(in.get(), entry->tag, entry->offset, entry->length), 0);
        }
    }
    // The array still holds the two pairs read earlier. GetAssignments replaces them; if it
    // appended, index 0 would still show 300 characters.
    shortOnly.GetAssignments(read);
    EXPECT_EQ(Str(read.GetAt(0)->value), value.substr(0, 255));
}

// The promised count is checked against the item's length before pairs are taken. Two records need
// 4 + 2 × 288 = 580 bytes and the item has 292, so the whole item is refused with -1. A null file
// gives -6 instead.
TEST(TQuerySpecification, AssignmentCountBeyondTheItemIsRefused) {
    Bytes item = {0, 0, 0, 2};  // two pairs promised, one 288-byte record present
    item.resize(4 + 288, 0);
    // Gives the one record that is present a name, so it would show up as a pair if the reader
    // kept what fits before refusing.
    item[4] = 'a';
    std::unique_ptr<TDataFile> file(MemoryFile(item));
    TQuerySpecification specification;
    EXPECT_EQ(specification.ReadItem(file.get(), FourCC("assn"), 0, static_cast<uint32_t>(item.size())), -1);
    EXPECT_EQ(specification.ReadItem(file.get(), FourCC("assn"), 0, 3), -1);  // shorter than its count
    EXPECT_EQ(specification.ReadItem(nullptr, FourCC("assn"), 0, 4), -6);
    CGlobalAssignmentArray read;
    specification.GetAssignments(read);
    EXPECT_EQ(read.GetCount(), 0u);
}

// The fixture's value has 300 characters, more than a 256-byte value field can hold, so reading
// 'assn' with the short record size would cut it.
TEST(TQuerySpecification, ShortAssignmentItemHasLongRecordsAtTheLongAssignmentVersion) {
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, Fixture("long-assignments.vaf")), 0);
    ActionTreeNode* node = document.FindNodeByName(CText("Assigns"), nullptr);
    // A name that is not found gives EndNode(), so that is the value to test for before using the
    // node.
    ASSERT_NE(node, EndNode());
    CGlobalAssignmentArray pairs;
    node->specification->GetAssignments(pairs);
    ASSERT_EQ(pairs.GetCount(), 1u);
    EXPECT_EQ(Str(pairs.GetAt(0)->value), std::string(300, 'w'));
}

// Read returns 0 for such a head and leaves the texts empty, so its status alone does not reveal
// the mismatch. The document reports it through its own status, the read fault and the action's
// name.
TEST(TQuerySpecification, MapWhoseCountDisagreesWithItsHeadGivesNoItems) {
    const Bytes bytes = Fixture("map-count-mismatch.vaf");
    std::unique_ptr<TDataFile> file(MemoryFile(bytes));
    const uint32_t documentMap = ReadBigEndian32(bytes.data() + 8);
    HeadRecord head;  // of the second action, "Odd"
    // Finds the head's offset through the document map: 4 bytes of count, 12 for the first entry,
    // then 4 for the second entry's tag, so the offset sits at documentMap + 20.
    ASSERT_EQ(head.Read(*file, ReadBigEndian32(bytes.data() + documentMap + 4 + 12 + 4)), 0);
    TQuerySpecification specification;
    EXPECT_EQ(specification.Read(file.get(), head), 0);
    CText results;
    specification.GetResultsHtml(results);
    EXPECT_TRUE(results.IsEmpty());
    EXPECT_TRUE(specification.ParentName().IsEmpty());

    // A document refuses such a file: the action would be saved without its items.
    TQueryDocument document;
    EXPECT_EQ(ReadDocument(document, bytes), model_status::kDamagedFile);
    EXPECT_EQ(document.GetReadFault(), ReadFault::kMapCountMismatch);
    EXPECT_EQ(Str(document.GetReadFaultAction()), "Odd");
}

// Ids 1 to 5 form the walk. Id 5 ends it with -1, ids outside the range give -2, and in both cases
// the id stays as it was.
TEST(TQuerySpecification, PropertyWalkAndAccess) {
    const struct {
        int32_t id;
        int16_t status;
        int32_t next;
    } steps[] = {{0, 0, 2}, {1, 0, 2}, {2, 0, 3}, {3, 0, 4}, {4, 0, 5}, {5, -1, 5}, {6, -2, 6}, {-1, -2, -1}};
    TQuerySpecification specification;
    for (const auto& step : steps) {
        int32_t id = step.id, row = 7;
        EXPECT_EQ(specification.NextProperty(id, row), step.status) << step.id;
        EXPECT_EQ(id, step.next) << step.id;
    }
    // A walk has to begin with FirstProperty. NextProperty from id 0 goes straight to 2, so
    // starting with it would pass over property 1. The row starts at 9 to show that it is reset to
    // 0.
    int32_t id = 0, row = 9;
    EXPECT_EQ(specification.FirstProperty(id, row), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(row, 0);

    // Indexed by property id, so slot 0 is a filler that the loops, starting at 1, do not touch.
    const char* values[] = {nullptr, "name", "comment", "results", "no results", "error"};
    for (int32_t property = 1; property <= 5; ++property) {
        EXPECT_TRUE(specification.IsValidProperty(property, 0));
        EXPECT_EQ(specification.SetProperty(CText(values[property]), property, 0), 0);
    }
    EXPECT_EQ(specification.SetProperty(CText("x"), 9, 0), -2);
    EXPECT_FALSE(specification.IsValidProperty(9, 0));
    CText text;
    // All five are read after all five were set, so a property that wrote into another's field
    // would show up here.
    for (int32_t property = 1; property <= 5; ++property) {
        ASSERT_EQ(specification.GetProperty(text, property, 0), 0);
        EXPECT_EQ(Str(text), values[property]);
    }
    specification.GetResultsHtml(text);
    EXPECT_EQ(Str(text), "results");
    EXPECT_EQ(specification.GetProperty(text, 6, 0), -2);
}

// Each change is made to b alone, starting from two alike specifications. Names match without
// regard to letter case, while the results text and the comment must match exactly.
TEST(TQuerySpecification, EqualityComparesTheStoredTextsAndPairsButNotTheParent) {
    const struct {
        const char* what;
        std::function<void(TQuerySpecification&)> change;
        bool equal;
    } cases[] = {
        {"assignments",
         [](TQuerySpecification& s) {
             CGlobalAssignmentArray pairs;
             pairs.Add(CText("a"), CText("b"));
             s.SetAssignments(pairs);
         },
         false},
        {"parent", [](TQuerySpecification& s) { s.SetParentName(CText("other")); }, true},
        {"name case", [](TQuerySpecification& s) { s.SetName(CText("ACTION")); }, true},
        {"name", [](TQuerySpecification& s) { s.SetName(CText("other")); }, false},
        {"results case", [](TQuerySpecification& s) { s.SetResultsHtml(CText("<P>")); }, false},
        {"comment case", [](TQuerySpecification& s) { s.SetComment(CText("NOTE")); }, false},
        {"push", [](TQuerySpecification& s) { s.SetPushFlag(1); }, false},
        {"expanded", [](TQuerySpecification& s) { s.SetExpandedFlag(1); }, false},
    };
    for (const auto& c : cases) {
        TQuerySpecification a, b;
        for (TQuerySpecification* s : {&a, &b}) {
            s->SetName(CText("action"));
            s->SetResultsHtml(CText("<p>"));
            s->SetComment(CText("note"));
        }
        c.change(b);
        EXPECT_EQ(a.IsEqual(b), c.equal) << c.what;
    }
    // Containers with different names still count as equal, but groups with different names do
    // not. The last check pairs a container and a group that are both named "one", so just their
    // types differ.
    TContainerSpecification one, two;
    one.SetName(CText("one"));
    two.SetName(CText("two"));
    EXPECT_TRUE(one.IsEqual(two));
    TGroupSpecification groupOne, groupTwo;
    groupOne.SetName(CText("one"));
    groupTwo.SetName(CText("two"));
    EXPECT_FALSE(groupOne.IsEqual(groupTwo));
    EXPECT_FALSE(one.IsEqual(groupOne));
}

// Clone(nullptr) makes a new object of the same type, which the caller must delete. Clone(&target)
// copies into an existing one, adding the source's pairs after those it already has.
TEST(TQuerySpecification, CloneCopiesEverythingAndAppendsPairs) {
    TGroupSpecification original;
    original.SetName(CText("g"));
    original.SetComment(CText("c"));
    original.SetParentName(CText("p"));
    original.SetPushFlag(1);
    CGlobalAssignmentArray pairs;
    pairs.Add(CText("x"), CText("1"));
    original.SetAssignments(pairs);

    std::unique_ptr<TQuerySpecification> copy(original.Clone(nullptr));
    EXPECT_TRUE(copy->IsGroup());
    EXPECT_TRUE(copy->IsEqual(original));
    EXPECT_EQ(Str(copy->ParentName()), "p");

    TQuerySpecification target;
    CGlobalAssignmentArray own;
    own.Add(CText("mine"), CText("0"));
    target.SetAssignments(own);
    original.Clone(&target);
    target.GetAssignments(own);
    ASSERT_EQ(own.GetCount(), 2u);
    EXPECT_EQ(Str(own.GetAt(0)->name), "mine");
    EXPECT_EQ(Str(own.GetAt(1)->name), "x");
    // The type code is copied too: target was created as a plain TQuerySpecification and now
    // reports 'grop'.
    EXPECT_EQ(target.GetTypeCode(), FourCC("grop"));
}

}  // namespace
