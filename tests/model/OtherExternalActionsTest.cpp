/*
 * Tests the DLL, Java and unknown-type actions through reading, editing, copying, comparing and
 * writing. Specifications come from a fixture document, from hand-built item lists or straight
 * from their constructors, and helpers flatten their parameters and arguments into one text for
 * comparison. The data source tests create an ExternalBackEnds and then call the specification
 * without handing it the recorder; the calls arrive there all the same, so the recorder has to be
 * alive before the first create call. The last test covers the two list templates and which of
 * them deletes its objects.
 */
#include <gtest/gtest.h>

#include <string>

#include "FlowSpecsTestSupport.h"
#include "model/FourCC.h"
#include "model/runtime/DataSourceInterface.h"
#include "model/specs/DllSpecification.h"
#include "model/specs/JavaSpecification.h"
#include "model/specs/UnknownTypeSpecification.h"

namespace {

using ::testing::_;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;

// Plays a connected data source whose kind and name are fixed by the constructor. The other
// overrides do nothing or answer success, so two instances differ only in those two values.
class NamedDataSource : public IDataSource {
  public:
    NamedDataSource(uint32_t kind, const char* name) : kind_(kind), name_(name) {}
    uint32_t GetKindCode() override { return kind_; }
    void GetName(CText& name) override { name = name_; }
    void GetDatabase(CText&) override {}
    void GetLogin(CText&, CText&) override {}
    void SetLogin(const CText&, const CText&) override {}
    bool IsConnected() override { return true; }
    int16_t SelectDatabase(const CText&) override { return 0; }
    void OpenTransactionState(uint8_t, int32_t) override {}
    bool CanBeginTransaction() override { return true; }
    int16_t BeginTransaction() override { return 0; }

  private:
    uint32_t kind_;
    CText name_;
};

// Records what the External actions ask of the back ends.
class ExternalBackEnds : public RecordingDataSourceServices {
  public:
    // Records the path as it arrives, so a test can tell a raw path from an expanded one, together
    // with the threshold. The null returned here is what the tests then expect from
    // CreateDataSource.
    std::unique_ptr<IDataSource> CreateDllDataSource(TRequestContext*, const CText& path,
                                                     int32_t yieldThreshold) override {
        calls.push_back("dll '" + Str(path) + "' " + std::to_string(yieldThreshold));
        return nullptr;
    }
    // Keeps the address of the specification besides the call, so a test can tell that the
    // executor was requested for the very object it used and not for a copy.
    std::unique_ptr<IQueryGenerator> CreateDllGenerator(TRequestContext*,
                                                        TNTQuerySpecification* specification,
                                                        IDataSource*) override {
        calls.push_back("dll executor");
        executorOf = specification;
        return nullptr;
    }
    std::unique_ptr<IDataSource> CreateJavaDataSource(TRequestContext*) override {
        calls.push_back("java");
        return nullptr;
    }
    // Shares executorOf with the DLL variant, so after several calls it holds the specification of
    // the latest one.
    std::unique_ptr<IQueryGenerator> CreateJavaGenerator(TRequestContext*,
                                                         TJavaQuerySpecification* specification,
                                                         IDataSource*) override {
        calls.push_back("java executor");
        executorOf = specification;
        return nullptr;
    }
};

// Reads the parameters through the specification's own list, the one meant for the executor. Names
// and values are joined in list order: a with 1 and b with 2 give "a=1;b=2;".
std::string ListText(TNTQuerySpecification& dll) {
    TIListImp<TNTExternalParameter>& list = dll.GetParameterList();
    std::string text;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        text += Str(list.GetAt(i)->name) + "=" + Str(list.GetAt(i)->value) + ";";
    return text;
}

// Reads the parameters through GetParameters into a separate array. Where a test compares this
// text and ListText with the same expectation, it checks that both views agree.
std::string ArrayText(const TNTQuerySpecification& dll) {
    CExternalParameterArray parameters;
    dll.GetParameters(parameters);
    std::string text;
    for (uint32_t i = 0; i < parameters.GetCount(); ++i) {
        text += Str(parameters.GetAt(i)->keyword) + "=" + Str(parameters.GetAt(i)->value) + ";";
    }
    return text;
}

// The texts are joined before DeleteAll frees them. The fixture test still saves the specification
// after this call, so GetArguments has to hand out copies and not the specification's own texts.
std::string ArgumentsText(const TJavaQuerySpecification& java) {
    CTextArray arguments;
    java.GetArguments(arguments);
    std::string text;
    for (uint32_t i = 0; i < arguments.GetCount(); ++i) text += Str(*arguments.GetAt(i)) + ";";
    arguments.DeleteAll();
    return text;
}

Bytes ExternalFixture() {
    const Bytes bytes =
        ReadFileBytes(std::string(VESSA_FIXTURES_DIR) + "/external-actions/external-actions.vaf");
    // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in a
    // function that returns Bytes.
    EXPECT_FALSE(bytes.empty()) << "missing fixture external-actions.vaf";
    return bytes;
}

template <class Specification>
Specification* FindAction(TQueryDocument& document, const char* name) {
    // A failed search may show as null or as EndNode(), and an action of another class fails the
    // dynamic_cast. All three become null, so callers need just one check.
    ActionTreeNode* node = document.FindNodeByName(CText(name), nullptr);
    return node != nullptr && node != EndNode() ? dynamic_cast<Specification*>(node->specification) : nullptr;
}

TEST(OtherExternalActions, AFileWithDllJavaAndUnknownActionsOpensAndSavesUnchanged) {
    const Bytes fixture = ExternalFixture();
    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, fixture), 0);

    auto* dll = FindAction<TNTQuerySpecification>(document, "Prices");
    // ASSERT ends the test here, since the lines below would dereference a null pointer.
    ASSERT_NE(dll, nullptr);
    EXPECT_EQ(dll->GetKind(), kDllPlatform);
    CText target;
    dll->GetTarget(target);
    EXPECT_EQ(Str(target), "/usr/lib/libshop.so");
    // The array and the list are checked against the same text, so neither view may lose, reorder
    // or expand a parameter; the meta tag stays as written.
    EXPECT_EQ(ArrayText(*dll), "customer=<@ARG id>;mode=full;");
    EXPECT_EQ(ListText(*dll), "customer=<@ARG id>;mode=full;");

    auto* java = FindAction<TJavaQuerySpecification>(document, "Convert");
    ASSERT_NE(java, nullptr);
    CText className, host, port;
    java->GetClassName(className);
    java->GetHost(host);
    java->GetPort(port);
    EXPECT_EQ(Str(className) + " " + Str(host) + " " + Str(port), "shop.Prices java.example 8686");
    EXPECT_EQ(java->GetKind(), kJavaBeanKind);
    EXPECT_EQ(ArgumentsText(*java), "<@ARG item>;EUR;");

    auto* later = FindAction<TUnknownTypeSpecification>(document, "Later");
    ASSERT_NE(later, nullptr);
    // The type code has to survive although no class knows it, because the save below must write
    // it back.
    EXPECT_EQ(later->GetTypeCode(), FourCC("wxyz"));
    CText results;
    later->GetResultsHtml(results);
    EXPECT_EQ(Str(results), "from a later version");

    // Comparing inside EXPECT_TRUE keeps a failure from printing both files byte by byte.
    EXPECT_TRUE(WrittenBytes(document) == fixture) << "a DLL, Java or unknown action changed on save";

    // The editor saves copies of the actions: each copy equals its original and writes the same items.
    for (TQuerySpecification* action :
         {static_cast<TQuerySpecification*>(dll), static_cast<TQuerySpecification*>(java),
          static_cast<TQuerySpecification*>(later)}) {
        // Clone hands over a raw pointer that the caller owns, so the unique_ptr takes it at once.
        std::unique_ptr<TQuerySpecification> copy(action->Clone(nullptr));
        // typeid looks at the dynamic type, so this fails if a class leaves Clone to its base and
        // comes back as a plainer action.
        EXPECT_EQ(typeid(*copy), typeid(*action));
        EXPECT_TRUE(copy->IsEqual(*action)) << Str(action->Name());
        // IsEqual could overlook a member that both copies write differently; comparing the
        // written items closes that gap.
        EXPECT_EQ(WrittenSpec(*copy).items, WrittenSpec(*action).items) << Str(action->Name());
    }
}

TEST(TNTQuerySpecification, AReplacedParameterValueReachesTheListAndTheFile) {
    // The exev item is built by hand: eight blanks, a library field 64 bytes wide, the parameter
    // count, then for each parameter a name field of 32 bytes and a value field of 1024.
    auto dll = ReadFromItems(FourCC("adll"),
                             {{"exev", Join({Bytes(8, ' '), Field("lib.so", 64), Long(2), Field("a", 32),
                                             Field("1", 1024), Field("b", 32), Field("2", 1024)})},
                              {"plat", Long(kDllPlatform)}});
    auto& spec = static_cast<TNTQuerySpecification&>(*dll);
    EXPECT_EQ(ListText(spec), "a=1;b=2;");
    // The names of the parameters are searched with their values.
    EXPECT_EQ(PropertyWalkText(spec), "1 2 3 4 5 114 117:1 118:1 117:2 118:2 end -1");

    // Row 2 is the second parameter, so b changes from 2 to 22 while a keeps its 1.
    EXPECT_EQ(spec.SetProperty(CText("22"), external_property::kValue, 2), 0);
    EXPECT_EQ(ListText(spec), "a=1;b=22;");
    // Reading the written items back shows that the new value went into the saved form and not
    // only into the list.
    std::unique_ptr<TQuerySpecification> reread = WrittenSpec(spec).ReadBack();
    EXPECT_EQ(ArrayText(static_cast<TNTQuerySpecification&>(*reread)), "a=1;b=22;");

    // Parameters set by the editor reach the executor's list too.
    CExternalParameterArray edited;
    edited.Add(CText("c"), CText("3"));
    spec.SetParameters(edited);
    EXPECT_EQ(ListText(spec), "c=3;");
    std::unique_ptr<TQuerySpecification> copy(spec.Clone(nullptr));
    EXPECT_EQ(ListText(static_cast<TNTQuerySpecification&>(*copy)), "c=3;");
    // Clearing the original comes after the copy was taken; a copy that shared the list would now
    // be empty too.
    spec.ClearParameters();
    EXPECT_EQ(ListText(static_cast<TNTQuerySpecification&>(*copy)), "c=3;") << "the copy owns its parameters";
}

TEST(TNTQuerySpecification, UsesTheDataSourceOfItsOwnLibraryOnly) {
    ExternalBackEnds backEnds;
    TNTQuerySpecification dll;
    dll.SetTarget(CText("/lib/<@VAR which>.so"));

    // Each of these differs from the target in at most one respect: none, letter case of the path,
    // or kind. The match therefore needs the kind of a DLL source and an exact, case-sensitive
    // path.
    NamedDataSource same(FourCC("aevt"), "/lib/<@VAR which>.so");
    NamedDataSource otherCase(FourCC("aevt"), "/LIB/<@VAR which>.so");
    NamedDataSource java(FourCC("java"), "/lib/<@VAR which>.so");
    EXPECT_TRUE(dll.MatchesDataSource(&same, nullptr));
    EXPECT_FALSE(dll.MatchesDataSource(&otherCase, nullptr));
    EXPECT_FALSE(dll.MatchesDataSource(&java, nullptr));
    // A null data source is a plain mismatch and must not be dereferenced.
    EXPECT_FALSE(dll.MatchesDataSource(nullptr, nullptr));

    EXPECT_EQ(dll.CreateDataSource(nullptr), nullptr);
    NiceMock<MockRequestContext> context;
    FakeServerState server;
    ON_CALL(context, GetServerState()).WillByDefault(Return(&server));
    // Whatever text is to be expanded becomes /lib/prices.so. The generic parameter pack swallows
    // the other five arguments.
    ON_CALL(context, ExpandMetaTags(_, _, _, _, _, _)).WillByDefault(Invoke([](CText& text, auto...) {
        text = "/lib/prices.so";
    }));
    EXPECT_EQ(dll.CreateDataSource(&context), nullptr);
    NamedDataSource expanded(FourCC("aevt"), "/lib/prices.so");
    // With a context the expanded path decides, so the source that matched the raw text before no
    // longer does.
    EXPECT_TRUE(dll.MatchesDataSource(&expanded, &context));
    EXPECT_FALSE(dll.MatchesDataSource(&same, &context));
    EXPECT_EQ(dll.CreateGenerator(nullptr, &expanded), nullptr);
    // The first call had no context and passes the raw path with -1, the second passes the
    // expanded path with 0. The six MatchesDataSource calls leave no entry, so matching creates
    // nothing.
    EXPECT_EQ(backEnds.calls, (std::vector<std::string>{"dll '/lib/<@VAR which>.so' -1",
                                                        "dll '/lib/prices.so' 0", "dll executor"}));
    EXPECT_EQ(backEnds.executorOf, &dll);
}

TEST(TJavaQuerySpecification, ItemsPropertiesAndEquality) {
    TJavaQuerySpecification fresh;
    // Name, host and port are left out while they are empty, whereas type, argu, push and expd are
    // written even for a new action.
    EXPECT_EQ(WrittenSpec(fresh).Tags(), "type|argu|push|expd|");
    EXPECT_EQ(PropertyWalkText(fresh), "1 2 3 4 5 120 121 122 end -1");

    TJavaQuerySpecification java;
    java.SetClassName(CText("Calc"));
    java.SetHost(CText("h"));
    java.SetPort(CText("99"));
    java.SetKind(kJavaClassKind);
    CTextArray arguments;
    // The array stores pointers to texts allocated here. DeleteAll frees them once SetArguments is
    // done, and the specification is used long after that, so it must have made its own copies.
    arguments.Add(new CText("1"));
    arguments.Add(new CText("2"));
    java.SetArguments(arguments);
    arguments.DeleteAll();

    WrittenSpec written(java);
    EXPECT_EQ(written.Tags(), "name|host|port|type|argu|push|expd|");
    // The argu item starts with the number of arguments, and the texts follow in order.
    EXPECT_EQ(written.Item("argu"), Join({Long(2), TextItem("1"), TextItem("2")}));
    std::unique_ptr<TQuerySpecification> copy = written.ReadBack();
    EXPECT_TRUE(copy->IsEqual(java));
    EXPECT_EQ(WrittenSpec(*copy).items, written.items);

    EXPECT_EQ(PropertyWalkText(java), "1 2 3 4 5 120 121 122 123:1 123:2 end -1");
    // With two arguments, rows 1 and 2 exist; 0 and 3 are just outside, and reading or writing
    // there answers -2.
    EXPECT_TRUE(java.IsValidProperty(123, 2));
    EXPECT_FALSE(java.IsValidProperty(123, 3));
    EXPECT_FALSE(java.IsValidProperty(123, 0));
    CText text;
    EXPECT_EQ(java.GetProperty(text, 123, 3), -2);
    EXPECT_EQ(java.SetProperty(CText("x"), 123, 0), -2);
    EXPECT_EQ(java.SetProperty(CText("two"), 123, 2), 0);
    EXPECT_EQ(java.GetProperty(text, 123, 2), 0);
    EXPECT_EQ(Str(text), "two");
    // The copy was read back before the change and still holds "2" where java now holds "two".
    EXPECT_FALSE(copy->IsEqual(java));

    // Every own member takes part in equality, letter case included.
    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*change)(TJavaQuerySpecification&);
    } changes[] = {
        {"host", [](TJavaQuerySpecification& j) { j.SetHost(CText("H")); }},
        {"port", [](TJavaQuerySpecification& j) { j.SetPort(CText("98")); }},
        {"class", [](TJavaQuerySpecification& j) { j.SetClassName(CText("calc")); }},
        {"kind", [](TJavaQuerySpecification& j) { j.SetKind(kJavaBeanKind); }},
        {"argument", [](TJavaQuerySpecification& j) { j.SetProperty(CText("Two"), 123, 2); }},
    };
    for (const auto& c : changes) {
        // A new clone for each change keeps the differences from adding up. It is found equal
        // first, so the inequality afterwards can come only from that one change, such as "two"
        // becoming "Two".
        std::unique_ptr<TQuerySpecification> changed(java.Clone(nullptr));
        EXPECT_TRUE(changed->IsEqual(java)) << c.what;
        c.change(static_cast<TJavaQuerySpecification&>(*changed));
        EXPECT_FALSE(changed->IsEqual(java)) << c.what;
    }
}

TEST(TJavaQuerySpecification, UsesAnyJavaDataSource) {
    ExternalBackEnds backEnds;
    TJavaQuerySpecification java;
    // Both names are empty, so only the kind can make the difference between the two sources.
    NamedDataSource server(FourCC("java"), "");
    NamedDataSource dll(FourCC("aevt"), "");
    EXPECT_TRUE(java.MatchesDataSource(&server, nullptr));
    EXPECT_FALSE(java.MatchesDataSource(&dll, nullptr));
    EXPECT_FALSE(java.MatchesDataSource(nullptr, nullptr));
    EXPECT_EQ(java.CreateDataSource(nullptr), nullptr);
    EXPECT_EQ(java.CreateGenerator(nullptr, &server), nullptr);
    EXPECT_EQ(backEnds.calls, (std::vector<std::string>{"java", "java executor"}));
    EXPECT_EQ(backEnds.executorOf, &java);
}

TEST(TUnknownTypeSpecification, KeepsItemsAroundTheBaseItems) {
    // The tags lead and tail stand before and after the items that the base class handles, and
    // writing must give back that order.
    auto later = ReadFromItems(FourCC("wxyz"), {{"lead", Long(1)},
                                                {"rslt", TextItem("r")},
                                                {"push", Long(0)},
                                                {"expd", Long(0)},
                                                {"tail", TextItem("t")}});
    EXPECT_EQ(later->GetTypeCode(), FourCC("wxyz"));
    WrittenSpec written(*later);
    EXPECT_EQ(written.Tags(), "lead|rslt|push|expd|tail|");
    EXPECT_EQ(written.Item("tail"), TextItem("t"));

    // The type code and the rslt text agree with the first action; lead has another value and tail
    // is not there, so kept items have to count in the comparison.
    std::unique_ptr<TQuerySpecification> other =
        ReadFromItems(FourCC("wxyz"), {{"lead", Long(2)}, {"rslt", TextItem("r")}});
    EXPECT_FALSE(other->IsEqual(*later));

    // A tag that comes back after base items stays there, each of its items in its own place, save after
    // save.
    auto repeated = ReadFromItems(FourCC("wxyz"), {{"new1", TextItem("one")},
                                                   {"pare", TextItem("Root")},
                                                   {"new1", TextItem("two")},
                                                   {"cmnt", TextItem("note")},
                                                   {"new2", Long(7)}});
    WrittenSpec repeatedWritten(*repeated);
    // Both new1 items keep their places around pare. The input had no push or expd item, and none
    // is added.
    EXPECT_EQ(repeatedWritten.Tags(), "new1|pare|new1|cmnt|new2|");
    // Looking up a repeated tag yields the first item, here "one" and not "two".
    EXPECT_EQ(repeatedWritten.Item("new1"), TextItem("one"));
    std::unique_ptr<TQuerySpecification> reread = repeatedWritten.ReadBack();
    EXPECT_TRUE(reread->IsEqual(*repeated));
    // A second save has to equal the first byte for byte, so items may not drift with each round.
    EXPECT_EQ(WrittenSpec(*reread).file.bytes, repeatedWritten.file.bytes);
}

// The parameter lists: removal by index, and which list deletes its objects.
struct Counted {
    explicit Counted(int& alive) : alive(alive) { ++alive; }
    ~Counted() { --alive; }
    int& alive;
};

TEST(ParameterLists, RemoveByIndexAndOwnership) {
    int alive = 0;
    {
        TIListImp<Counted> owning;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(owning.Insert(new Counted(alive)), 0);
        Counted* last = owning.GetAt(2);
        // An index past the end is ignored: the count stays 3.
        owning.RemoveAt(5);
        EXPECT_EQ(owning.GetCount(), 3u);
        owning.RemoveAt(1);
        EXPECT_EQ(owning.GetCount(), 2u);
        EXPECT_EQ(alive, 2);
        // Removing index 1 of three deletes the middle object and closes the gap, so the former
        // index 2 is now at 1 and index 2 gives null.
        EXPECT_EQ(owning.GetAt(1), last);
        EXPECT_EQ(owning.GetAt(2), nullptr);
        owning.RemoveAt(0);
        owning.RemoveAt(0);
        EXPECT_EQ(owning.GetCount(), 0u);
        // One object is left in the list on purpose, so that the end of the scope tests the
        // destructor; it also shows that an emptied list can be filled again.
        owning.Insert(new Counted(alive));
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0) << "the owning list deletes what it still holds";

    // This object lives on the stack, so no list may delete it.
    Counted kept(alive);
    {
        TDListImp<Counted> borrowing;
        borrowing.Insert(&kept);
        // The same pointer is inserted twice: one entry goes through RemoveAt, the other is still
        // held when the list is destroyed. Neither way may run the destructor of kept, so the
        // count stays 1.
        borrowing.Insert(&kept);
        borrowing.RemoveAt(0);
    }
    EXPECT_EQ(alive, 1);
}

}  // namespace
