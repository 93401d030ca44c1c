// Read → save → read gives an equal document and the same bytes again; every text property written back
// through the property layer, as find and replace do, leaves its action as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FlowSpecsTestSupport.h"
#include "foundation/CipherText.h"
#include "model/ActionTree.h"
#include "model/FourCC.h"
#include "model/specs/ExternalSpecifications.h"
#include "model/specs/SourceSpecification.h"

namespace {

namespace fs = std::filesystem;

// Saves to memory. A failed save is recorded by the expectation but does not stop the test, so the
// caller still gets whatever bytes were written.
Bytes Saved(TQueryDocument& document) {
    MemoryDiskFile file;
    EXPECT_EQ(document.WriteApplicationFile(&file, false), 0);
    return file.bytes;
}

// Whether the editor opens the file: read whole, of a version it saves without converting.
bool OpensInEditor(TQueryDocument& document, const Bytes& bytes) {
    // The read comes first because the fault and the version are results of it. Status 0 is not
    // enough by itself, as the fault is checked as well.
    return ReadDocument(document, bytes) == 0 && document.GetReadFault() == ReadFault::kNone &&
           document.GetVersionNumber() != kPreviousVersionFormat;
}

// Searches subfolders too and takes files whose extension is exactly ".vaf". The order of
// directory iteration is unspecified, so callers must treat each file on its own.
std::vector<fs::path> ApplicationFileFixtures() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(std::string(VESSA_FIXTURES_DIR))) {
        if (entry.path().extension() == ".vaf") files.push_back(entry.path());
    }
    return files;
}

// Gives the whole written image rather than single items, so two results can be compared byte for
// byte.
Bytes Written(TQuerySpecification& specification) {
    return WrittenSpec(specification).file.bytes;
}

// Starts at the root and goes on until NextSpecificationInTree returns null. Nodes without a
// specification are passed over. The actions belong to the document, so visit must not keep
// references beyond its lifetime.
void ForEachAction(TQueryDocument& document, const std::function<void(TQuerySpecification&)>& visit) {
    ActionTreeNode* root = document.GetRootNode();
    for (ActionTreeNode* node = root; node != nullptr; node = NextSpecificationInTree(node, root)) {
        if (node->specification != nullptr) visit(*node->specification);
    }
}

// The second save is compared with the first save, not with the fixture's own bytes, because a
// fixture need not be laid out as this writer would do it. Files that the editor would not open
// are skipped.
TEST(ApplicationFileRoundTrip, EveryFixtureReadsBackEqualAndSavesTheSameBytes) {
    int opened = 0;
    for (const fs::path& path : ApplicationFileFixtures()) {
        TQueryDocument document;
        if (!OpensInEditor(document, ReadFileBytes(path))) continue;
        ++opened;
        const Bytes first = Saved(document);
        TQueryDocument reopened;
        ASSERT_TRUE(OpensInEditor(reopened, first)) << path;
        // Equality with the original is asked just of documents in the current format. For other
        // versions the test requires that the saved file opens and saves to the same bytes again.
        if (document.GetVersionNumber() == kCurrentFormat) {
            EXPECT_TRUE(reopened.IsEqual(document)) << path;
        }
        EXPECT_TRUE(Saved(reopened) == first) << path;
    }
    // Skipped files count as neither success nor failure, so without this minimum the test would
    // pass even if no fixture opened.
    EXPECT_GE(opened, 15);
}

// A Results action whose base items are given as (tag, bytes), read as from a file.
std::unique_ptr<TQuerySpecification> ResultsAction(const std::vector<std::pair<std::string, Bytes>>& items) {
    return ReadFromItems(FourCC("null"), items);
}

// Builds a count followed by fixed-size records: a name of 32 bytes and a value of valueSize. Two
// pairs take 4 + 2 × 288 = 580 bytes with values of 256, and 4 + 2 × 1056 = 2116 bytes with values
// of 1024.
Bytes AssignmentRecords(uint32_t valueSize,
                        std::initializer_list<std::pair<const char*, const char*>> pairs) {
    Bytes item = Long(static_cast<uint32_t>(pairs.size()));
    for (const auto& [name, value] : pairs) {
        const Bytes record = Join({Field(name, 32), Field(value, valueSize)});
        item.insert(item.end(), record.begin(), record.end());
    }
    return item;
}

// Writes the pairs in stored order, so a changed order or a repeated pair alters the text as much
// as a changed value does.
std::string PairsOf(const TQuerySpecification& action) {
    CGlobalAssignmentArray pairs;
    action.GetAssignments(pairs);
    std::string text;
    for (uint32_t i = 0; i < pairs.GetCount(); ++i) {
        text += Str(pairs.GetAt(i)->name) + "=" + Str(pairs.GetAt(i)->value) + ";";
    }
    return text;
}

// The two items hold the same pairs, and a file may carry either one or both in either order. If
// both were added, the text would read "a=1;b=2;a=1;b=2;".
TEST(ApplicationFileRoundTrip, AssignmentPairsAreReadOnceWhateverTheItemsAndTheirOrder) {
    const Bytes shortPairs = AssignmentRecords(256, {{"a", "1"}, {"b", "2"}});
    const Bytes longPairs = AssignmentRecords(1024, {{"a", "1"}, {"b", "2"}});
    const struct {
        std::vector<std::pair<std::string, Bytes>> items;
    } cases[] = {
        {{{"assn", shortPairs}}},
        {{{"assx", longPairs}}},
        {{{"assx", longPairs}, {"assn", shortPairs}}},
        {{{"assn", shortPairs}, {"assx", longPairs}}},
    };
    for (const auto& c : cases) {
        auto action = ResultsAction(c.items);
        EXPECT_EQ(PairsOf(*action), "a=1;b=2;");
        // Saved and read again, twice: the same pairs, the same bytes.
        WrittenSpec written(*action);
        auto reread = written.ReadBack();
        EXPECT_TRUE(reread->IsEqual(*action));
        EXPECT_EQ(Written(*reread), written.file.bytes);
    }
    // A file whose actions hold their pairs only in 'assn' saves to the same size, open after open.
    Bytes assnOnly = ReadFileBytes(fs::path(std::string(VESSA_FIXTURES_DIR)) / "actions" / "assign.vaf");
    // Renames each 'assx' tag to 'assz' in place, leaving 'assn' as the source of the pairs. The
    // length stays the same, so the offsets in the file still hold. Tags may start at any byte, so
    // the scan moves one byte at a time.
    for (size_t at = 0; at + 4 <= assnOnly.size(); ++at) {
        if (std::memcmp(assnOnly.data() + at, "assx", 4) == 0) assnOnly[at + 3] = 'z';
    }
    TQueryDocument opened;
    ASSERT_TRUE(OpensInEditor(opened, assnOnly));
    Bytes saved = Saved(opened);
    // Each cycle opens the first saved bytes again and must reproduce them exactly, so pairs added
    // on reading would make the result differ.
    for (int cycle = 0; cycle < 3; ++cycle) {
        TQueryDocument reopened;
        ASSERT_TRUE(OpensInEditor(reopened, saved));
        EXPECT_TRUE(reopened.IsEqual(opened));
        EXPECT_TRUE(Saved(reopened) == saved) << "cycle " << cycle;
    }
    // Pairs take part in the comparison.
    auto other = ResultsAction({{"assn", AssignmentRecords(256, {{"a", "1"}})}});
    EXPECT_FALSE(other->IsEqual(*ResultsAction({{"assn", shortPairs}})));
}

// A full field has no room for a closing NUL, so its length must come from the field size. A NUL
// inside a field must not end the text early.
TEST(ApplicationFileRoundTrip, FixedFieldsThatAreFullOrHoldANulAreWrittenAsRead) {
    const std::string fullName(32, 'n');
    // The first parameter fills its 32-byte keyword and 1024-byte value completely, while the
    // second leaves both mostly empty. The item comes to 76 + 2 × 1056 = 2188 bytes.
    const Bytes exev = Join({Field("????", 4), Field("????", 4), Field(std::string(64, 't'), 64), Long(2),
                             Field(std::string(32, 'k'), 32), Field(std::string(1024, 'v'), 1024),
                             Field("k", 32), Field("w", 1024)});
    // An older writer's four-byte keywords: one holds a NUL of its own, one is padded with NULs.
    const Bytes aevt = Join({Field("clas", 4), Field("code", 4), Field("app", 64), Long(2),
                             Bytes{'a', 0, 'b', 'c'}, Field("x", 256), Field("kw", 4), Field("y", 256)});
    for (const auto& items : {std::vector<std::pair<std::string, Bytes>>{{"exev", exev}},
                              std::vector<std::pair<std::string, Bytes>>{{"aevt", aevt}}}) {
        auto external = ReadFromItems(FourCC("aevt"), items);
        // Exactly 32 characters come back whole from the head, whereas a name of 40 is cut to 31.
        external->SetName(CText(fullName.c_str()));
        WrittenSpec written(*external);
        CText name;
        written.head.GetName(name);
        EXPECT_EQ(Str(name), fullName);
        auto reread = written.ReadBack();
        EXPECT_TRUE(reread->IsEqual(*external));
        EXPECT_EQ(Written(*reread), written.file.bytes);
    }
    CExternalParameterArray parameters;
    static_cast<TExternalQuerySpecification&>(*ReadFromItems(FourCC("aevt"), {{"aevt", aevt}}))
        .GetParameters(parameters);
    // The length is given because a plain literal would end at its NUL. The inner NUL of the first
    // keyword is kept, while the padding after "kw" is removed.
    EXPECT_EQ(Str(parameters.GetAt(0)->keyword), std::string("a\0bc", 4));
    EXPECT_EQ(Str(parameters.GetAt(1)->keyword), "kw");
}

// Every property of a copy of action, in the walk's order, handed to change with the text it reads.
std::unique_ptr<TQuerySpecification> WithEveryProperty(
    const TQuerySpecification& action,
    const std::function<void(TQuerySpecification&, const CText&, int32_t, int32_t)>& change) {
    // Works on a clone, so the caller can compare the result with the untouched action.
    std::unique_ptr<TQuerySpecification> copy(action.Clone(nullptr));
    int32_t id = 0, row = 0;
    // The next property is asked for after change has run, so the walk continues on the altered
    // copy. Any status other than 0 ends it.
    for (int16_t status = copy->FirstProperty(id, row); status == 0; status = copy->NextProperty(id, row)) {
        CText text;
        EXPECT_EQ(copy->GetProperty(text, id, row), 0) << id << ":" << row;
        change(*copy, text, id, row);
    }
    return copy;
}

// Every property of the walk with its text.
std::vector<std::string> PropertyWalkTexts(TQuerySpecification& action) {
    // Each entry has the form "id:row text", so a comparison shows a property that moved, vanished
    // or changed its text.
    std::vector<std::string> texts;
    int32_t id = 0, row = 0;
    for (int16_t status = action.FirstProperty(id, row); status == 0; status = action.NextProperty(id, row)) {
        CText text;
        action.GetProperty(text, id, row);
        texts.push_back(std::to_string(id) + ":" + std::to_string(row) + " " + Str(text));
    }
    return texts;
}

// Each action is tested twice: first with its own texts set again, which must leave the bytes the
// same, then with lengthened texts that are put back afterwards. The types met on the way are
// collected for the check at the end.
TEST(PropertyRoundTrip, EveryTextPropertyOfEveryActionTypeReadsAndWritesItsOwnField) {
    std::set<uint32_t> types;
    for (const fs::path& path : ApplicationFileFixtures()) {
        TQueryDocument document;
        // Status 0 is enough here, so files that OpensInEditor would turn away for their version
        // still take part.
        if (ReadDocument(document, ReadFileBytes(path)) != 0) continue;
        ForEachAction(document, [&](TQuerySpecification& action) {
            types.insert(action.GetTypeCode());
            const Bytes bytes = Written(action);
            const auto unchanged =
                WithEveryProperty(action, [](TQuerySpecification& copy, const CText& text, int32_t id,
                                             int32_t row) { copy.SetProperty(text, id, row); });
            EXPECT_TRUE(unchanged->IsEqual(action)) << path << " " << Str(action.Name());
            EXPECT_TRUE(Written(*unchanged) == bytes) << path << " " << Str(action.Name());
            // A lengthened text reads back as given, or is refused whole; putting the old one back shows the
            // action as it was.
            const auto restored = WithEveryProperty(
                action, [&](TQuerySpecification& copy, const CText& text, int32_t id, int32_t row) {
                    // One extra character is enough to overflow a field that is exactly full. A
                    // text cut to fit would match neither the longer nor the old text and would
                    // fail the check below.
                    CText longer = text;
                    longer += "~";
                    copy.SetProperty(longer, id, row);
                    CText after;
                    copy.GetProperty(after, id, row);
                    EXPECT_TRUE(Str(after) == Str(longer) || Str(after) == Str(text))
                        << Str(action.Name()) << " property " << id << ":" << row << " reads " << Str(after);
                    // Puts the old text back before the walk moves on, so the next property is
                    // tested on an action that reads as it did at the start.
                    copy.SetProperty(text, id, row);
                });
            // Compares the texts that the walk reads, where the first round compared bytes.
            EXPECT_EQ(PropertyWalkTexts(*restored), PropertyWalkTexts(action)) << path;
        });
    }
    for (const uint32_t type :
         {FourCC("adll"), FourCC("aevt"), FourCC("asgn"), FourCC("bgnt"), FourCC("bran"), FourCC("brek"),
          FourCC("cntr"), FourCC("cust"), FourCC("dele"), FourCC("elif"), FourCC("else"), FourCC("endt"),
          FourCC("flvt"), FourCC("forl"), FourCC("goto"), FourCC("grop"), FourCC("if  "), FourCC("igrp"),
          FourCC("insr"), FourCC("jvvt"), FourCC("mail"), FourCC("null"), FourCC("scrp"), FourCC("sgrp"),
          FourCC("srch"), FourCC("stop"), FourCC("updt"), FourCC("whil"), FourCC("wxyz")}) {
        // Fails when a listed type occurs in no readable fixture, since the loop above would then
        // have tested nothing for it.
        EXPECT_TRUE(types.count(type)) << "no fixture holds an action of type " << TagText(type);
    }
}

// The action is first tied to the document's login, then given a data source type of its own. The
// same property changes from refused to writable between the two halves.
TEST(PropertyRoundTrip, TheLoginOfAnActionOnTheDefaultDataSourceIsNotItsToReplace) {
    // Declared before the action, which is given a pointer to it, so it is destroyed after the
    // action.
    TQueryDocument document;
    document.SetUser(CText("documentUser"));
    TSourceSpecification action;
    action.SetDocument(&document);
    action.SetUser(CText("storedUser"));
    // Following the document: the login shown is the document's, and the walk does not offer it.
    EXPECT_EQ(PropertyWalkText(action), "1 2 3 4 5 end -1");
    EXPECT_FALSE(action.IsValidProperty(source_property::kUser, 0));
    // The attempt must leave the stored login alone, even though the walk does not show that login
    // at this point.
    action.SetProperty(CText(""), source_property::kUser, 0);
    EXPECT_EQ(Str(action.GetStoredDataSourceRecord().user), "storedUser");
    // With a data source of its own the login is its own, read and written in the same field.
    action.SetDataSourceType(FourCC("odbc"));
    // Ids 20 and 21 now appear between the comment and the HTML texts.
    EXPECT_EQ(PropertyWalkText(action), "1 2 20 21 3 4 5 end -1");
    action.SetProperty(CText("replaced"), source_property::kUser, 0);
    CText user;
    EXPECT_EQ(action.GetProperty(user, source_property::kUser, 0), 0);
    EXPECT_EQ(Str(user), "replaced");
}

}  // namespace

namespace {

// Every text item of the actions, holding a NUL among its bytes (or at their end), is written back with
// the bytes it was read with.
TEST(ApplicationFileRoundTrip, ATextHoldingANulKeepsEveryByte) {
    // Tags are four characters long, so shorter ones such as "to  " and "cc  " carry trailing
    // spaces that must be kept.
    const struct {
        const char* type;
        std::vector<std::string> tags;
    } actions[] = {
        {"flvt", {"flnm", "acsg", "fnvr", "mctp", "mccr", "vbls"}},
        {"mail", {"srvr", "port", "from", "to  ", "cc  ", "bcc ", "subj", "body"}},
        {"scrp", {"scrp"}},
        {"jvvt", {"name", "host", "port"}},
        {"forl", {"lsta", "lend", "lvar"}},
        {"whil", {"lexp"}},
        {"if  ", {"ifex"}},
        {"null", {"none", "rslt", "err ", "cmnt"}},
        {"srch", {"dsrc", "host", "data", "dbms"}},
    };
    // A NUL in the middle, at the end, and as the whole text. The explicit lengths keep those
    // bytes, which a plain literal would lose. The last value looks empty to code that stops at a
    // NUL, yet its item must still be written.
    for (const std::string& value : {std::string("a\0b", 3), std::string("ab\0", 3), std::string("\0", 1)}) {
        for (const auto& action : actions) {
            for (const std::string& tag : action.tags) {
                // Names the type, the tag and the value in a failure message, since one
                // expectation serves all combinations.
                SCOPED_TRACE(std::string(action.type) + " " + tag + " " + testing::PrintToString(value));
                const Bytes stored = TextItem(value);
                std::unique_ptr<TQuerySpecification> read =
                    ReadFromItems(ReadBigEndian32(action.type), {{tag, stored}});
                EXPECT_EQ(WrittenSpec(*read).Item(tag), stored);
            }
        }
        // The logins, enciphered.
        for (const char* tag : {"user", "pass", "dbmu", "dbmp", "dbun", "dbpw", "dusr", "dpas"}) {
            SCOPED_TRACE(std::string(tag) + " " + testing::PrintToString(value));
            CCipherText cipher;
            // Takes the size along with the data, so bytes after a NUL are enciphered too.
            cipher.Assign(value.data(), uint32_t(value.size()));
            cipher.Encrypt(CipherBitRoll, nullptr);
            // The enciphered text is built from its character count, because its bytes may include
            // a NUL as well.
            const Bytes stored = TextItem(std::string(cipher.GetText(), cipher.GetCharacterCount()));
            std::unique_ptr<TQuerySpecification> read =
                ReadFromItems(ReadBigEndian32("srch"), {{tag, stored}});
            // Compares the enciphered bytes, so the login must survive both the reading and the
            // writing to match.
            EXPECT_EQ(WrittenSpec(*read).Item(tag), stored);
        }
    }
}

}  // namespace
