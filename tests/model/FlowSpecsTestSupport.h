/*
 * Builds, runs and inspects query specifications in memory, so that tests need no application file
 * on disk and no live server. A written action goes into a growing byte vector, is split into
 * tagged items by its section map and can be read back into a new specification; hand-made items
 * take the same reading path. For control flow, a tree of named nodes is walked by asking each
 * specification for its successor, while fakes stand in for the request context, server state,
 * calculation and data-source services. The two service fakes register themselves on construction,
 * so they must be alive for the whole of the walk that relies on them.
 */
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppFileTestSupport.h"
#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/QuerySpecification.h"
#include "model/SectionIterator.h"
#include "model/SpecificationFactory.h"
#include "model/runtime/CalcServices.h"
#include "model/runtime/DataSourceServices.h"
#include "model/runtime/ServerState.h"
#include "model/runtime/VariableServices.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/MailSpecification.h"

// A file object over a growing byte vector, for writing single actions and reading them back.
class MemoryDiskFile : public TDiskFile {
  public:
    MemoryDiskFile() = default;
    explicit MemoryDiskFile(Bytes content) : bytes(std::move(content)) {}

    uint32_t GetLength() override { return static_cast<uint32_t>(bytes.size()); }
    // The first argument is ignored and the offset counts from the start. Seeking past the end
    // succeeds; the next read then fails, or the next write grows the vector.
    int16_t Seek(uint32_t, uint32_t offset) override {
        position = offset;
        return 0;
    }
    int16_t ReadBytes(uint32_t count, void* out) override {
        // Testing position first keeps the unsigned subtraction from wrapping. With 10 bytes and
        // position 8, a count of 2 passes and a count of 3 returns -1. A refused read leaves
        // position and the output buffer as they were.
        if (position > bytes.size() || count > bytes.size() - position) return -1;
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (count > 0) std::memcpy(out, bytes.data() + position, count);
        position += count;
        return 0;
    }
    int16_t WriteBytes(uint32_t count, const void* in) override {
        // Growing through resize fills any gap left by a seek with zeros. A write inside the
        // existing bytes overwrites them and never shortens the file.
        if (position + count > bytes.size()) bytes.resize(position + count);
        if (count > 0) std::memcpy(bytes.data() + position, in, count);
        position += count;
        return 0;
    }

    Bytes bytes;
    uint32_t position = 0;
};

// Gives the four characters of a tag, high byte first: 0x69666578 becomes "ifex".
inline std::string TagText(uint32_t tag) {
    char text[4];
    WriteBigEndian32(text, tag);
    return std::string(text, 4);
}

// One action written alone: its items in writing order, and the file to read it back from.
struct WrittenSpec {
    // Writes the specification from offset 0, then follows the map that head points to and copies
    // each item's bytes out. The copies in items stay comparable whatever happens to the file
    // later.
    explicit WrittenSpec(TQuerySpecification& specification) {
        uint32_t position = 0;
        EXPECT_EQ(specification.Write(&file, position, head), 0);
        CQuerySectionIterator map(file, head.mapOffset, head.mapCount);
        while (const SectionEntry* entry = map.Next()) {
            // Entry offsets count from the start of the file, not from the map, so they index the
            // byte vector directly.
            const auto begin = file.bytes.begin() + entry->offset;
            items.emplace_back(TagText(entry->tag), Bytes(begin, begin + entry->length));
        }
    }

    // Puts a bar after each tag, the last one included, as in "ieei|push|expd|". One comparison of
    // this text checks both which items were written and their order.
    std::string Tags() const {
        std::string tags;
        for (const auto& item : items) tags += item.first + "|";
        return tags;
    }
    // The first item with the tag wins. A missing tag gives a static empty vector, so the returned
    // reference stays valid, but a missing item and an item of zero bytes look the same here.
    const Bytes& Item(const std::string& tag) const {
        static const Bytes none;
        for (const auto& item : items) {
            if (item.first == tag) return item.second;
        }
        return none;
    }
    // A new specification of the written type, read back from the items.
    std::unique_ptr<TQuerySpecification> ReadBack(int16_t expectedStatus = 0) {
        // The type code in the head selects the class to create, and the name is also taken from
        // the head, before the items are read.
        std::unique_ptr<TQuerySpecification> copy(CreateSpecification(head.type));
        CText name;
        head.GetName(name);
        copy->SetName(name);
        // A failed expectation does not return early, so the caller gets the copy even when the
        // read is meant to fail and can check what state it was left in.
        EXPECT_EQ(copy->Read(&file, head), expectedStatus);
        return copy;
    }

    MemoryDiskFile file;
    HeadRecord head;
    std::vector<std::pair<std::string, Bytes>> items;
};

// A single action read from hand-made items.
inline std::unique_ptr<TQuerySpecification> ReadFromItems(
    uint32_t type, const std::vector<std::pair<std::string, Bytes>>& items, int16_t expectedStatus = 0,
    int32_t version = 0x01000002) {
    // Lays the items end to end from offset 0, notes each one's place, and puts the map right
    // behind them. Items of 4 and 10 bytes get offsets 0 and 4, and the map starts at 14.
    MemoryDiskFile file;
    CSectionMap map;
    for (const auto& [tag, bytes] : items) {
        const uint32_t offset = static_cast<uint32_t>(file.bytes.size());
        file.bytes.insert(file.bytes.end(), bytes.begin(), bytes.end());
        // The tag is read as four bytes, so it must have at least four characters.
        map.Add(ReadBigEndian32(tag.data()), offset, static_cast<uint32_t>(bytes.size()));
    }
    HeadRecord head;
    head.version = version;
    head.type = type;
    // Must be taken after the last item is appended, or the map would overwrite item bytes.
    head.mapOffset = static_cast<uint32_t>(file.bytes.size());
    head.mapCount = map.GetCount();
    EXPECT_EQ(map.Write(file, head.mapOffset), 0);
    std::unique_ptr<TQuerySpecification> specification(CreateSpecification(type));
    // The file is local and gone once this function returns, so tests can ask the specification
    // only for what Read has taken in.
    EXPECT_EQ(specification->Read(&file, head), expectedStatus);
    return specification;
}

// Four bytes, high byte first: Long(2) is 0, 0, 0, 2.
inline Bytes Long(uint32_t value) {
    Bytes bytes(4);
    WriteBigEndian32(bytes.data(), value);
    return bytes;
}

// The terminating zero is part of the item, so "ab" gives three bytes and an empty text gives one.
inline Bytes TextItem(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// A fixed-size field padded with zeros: Field("left", 512) is four letters and 508 zeros. Longer
// text is cut at size, and text that fills the field has no terminating zero.
inline Bytes Field(const std::string& text, size_t size) {
    Bytes bytes(size, 0);
    std::memcpy(bytes.data(), text.data(), std::min(text.size(), size));
    return bytes;
}

// Adds no lengths or padding between the parts, so a test controls each byte: a Long followed by a
// 512-byte row gives 516 bytes.
inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The find and replace walk over an action: every property visited, as "id" or "id:row", and how it ended.
inline std::string PropertyWalkText(TQuerySpecification& specification) {
    std::string walk;
    // Both calls below move id and row in place, so the same pair must be passed on from step to
    // step.
    int32_t id = 0, row = 0;
    int16_t status = specification.FirstProperty(id, row);
    // The limit ends a walk that never reports its end. Such a walk closes with "end 0", which no
    // expected text ending in "end -1" can match.
    for (int steps = 0; status == 0 && steps < 100; ++steps) {
        // Row 0 is left out, so id 1 with row 0 reads "1 " while id 41 with row 2 reads "41:2 ".
        walk += std::to_string(id) + (row != 0 ? ":" + std::to_string(row) : "") + " ";
        status = specification.NextProperty(id, row);
    }
    return walk + "end " + std::to_string(status);
}

// A tree built by hand; deleting it deletes every specification.
class SpecTree {
  public:
    // A test that hands the root to another owner sets root to null afterwards, so that this
    // destructor no longer reaches those nodes.
    ~SpecTree() { DeleteActionTree(root); }

    // Wraps the specification in a new node and links the two both ways, since a specification
    // needs its node to find its neighbours during a walk. The tree takes ownership; the returned
    // pointer keeps the concrete class so that a test can set members without a cast.
    template <class Specification>
    Specification* Add(ActionTreeNode* parent, const char* name, Specification* specification) {
        specification->SetName(CText(name));
        auto* node = new ActionTreeNode(specification);
        specification->SetTreeNode(node);
        // A null parent makes this node the root and replaces the one before, so only the first
        // call for a tree should pass null.
        if (parent == nullptr) {
            root = node;
        } else {
            AppendChildNode(parent, node);
        }
        // Names are the lookup keys. A repeated name would make the map point to the newer node
        // while the older one stays in the tree, so tests give each node its own name.
        nodes[name] = node;
        return specification;
    }
    // An unknown name throws std::out_of_range instead of adding a null entry, so a misspelt
    // parent does not silently become a root.
    ActionTreeNode* operator[](const std::string& name) { return nodes.at(name); }

    ActionTreeNode* root = nullptr;
    std::map<std::string, ActionTreeNode*> nodes;
};

// Variables by scope and name, as the server state keeps them.
class FakeServerState : public TServerState {
  public:
    // An unset variable reads as an empty text with status 0, so a test cannot tell it from one
    // that was assigned an empty text.
    int16_t GetVariableValue(TRequestContext*, const CText& name, const CText& scope, CText& value) override {
        const auto found = variables.find(Key(name, scope));
        value = found != variables.end() ? CText(found->second.c_str()) : CText();
        return 0;
    }
    int16_t AssignVariable(TRequestContext*, const CText& name, const CText& scope, const CText& value,
                           const VariableAttributes*) override {
        // Assigning 1 and then 2 to one variable leaves only 2 here, while the list below keeps
        // both. That list shows intermediate values, such as those of a loop counter.
        variables[Key(name, scope)] = Str(value);
        assigned.push_back(Str(value));
        return 0;
    }
    bool IsMemoryLow() override { return false; }
    int32_t GetDataSourceLife() override { return 0; }
    void GetDomainName(CText& name) override { name = ""; }
    int32_t GetYieldThreshold() override { return 0; }

    // The scope comes first: variable x in scope user is stored as "user.x", and with an empty
    // scope as ".x". Tests that fill or read the map directly must use this form.
    static std::string Key(const CText& name, const CText& scope) { return Str(scope) + "." + Str(name); }

    std::map<std::string, std::string> variables;
    std::vector<std::string> assigned;  // every value assigned, in order
};

// A request whose meta tags are replaced from a table, with a server state and a debug log.
class FakeRequestContext : public testing::NiceMock<MockRequestContext> {
  public:
    // Installs defaults with ON_CALL, so a test can still set its own expectations on the same
    // methods. The lambdas hold this, so the object has to stay where it was built.
    FakeRequestContext() {
        using testing::_;
        ON_CALL(*this, ExpandMetaTags(_, _, _, _, _, _))
            .WillByDefault([this](CText& text, int32_t, uint8_t, uint8_t, int32_t bodyText, uint8_t) {
                std::string expanded = Str(text);
                // Tags are replaced one after another in key order over the whole text, so a value
                // that contains a tag with a later key is itself expanded.
                for (const auto& [tag, value] : tags) {
                    for (size_t at = expanded.find(tag); at != std::string::npos;
                         at = expanded.find(tag, at)) {
                        expanded.replace(at, tag.size(), value);
                        // Stepping over the inserted value keeps a value that contains its own tag
                        // from being replaced again without end.
                        at += value.size();
                    }
                }
                // One entry for each expansion, true when the fifth argument was nonzero, so a
                // test can check the option over a whole walk.
                scriptOptions.push_back(bodyText != 0);
                text = expanded.c_str();
            });
        ON_CALL(*this, GetServerState()).WillByDefault(testing::Return(&state));
        // The level is read at the time of the call, so a test may change logLevel after
        // construction.
        ON_CALL(*this, GetLogLevel()).WillByDefault([this] { return logLevel; });
        ON_CALL(*this, WriteLog(_)).WillByDefault([this](const char* line) { log.push_back(line); });
        // An error is kept as its number and message, such as "-515 Stray", or as the number alone
        // when the message is null.
        ON_CALL(*this, ReportError(_, _)).WillByDefault([this](int32_t number, const char* message) {
            errors.push_back(std::to_string(number) + (message != nullptr ? std::string(" ") + message : ""));
        });
    }

    // Keys are the complete tag as it stands in the text, such as "<@VAR x>".
    std::map<std::string, std::string> tags;
    std::vector<bool> scriptOptions;
    FakeServerState state;
    int32_t logLevel = 0;
    std::vector<std::string> log;
    std::vector<std::string> errors;
};

// The evaluator a test hands over: the expression is its own result, except "fail", which is an error.
class FakeCalcEvaluator : public ICalcEvaluator {
  public:
    // On "fail" the text becomes "0" as well as the status 1, so a condition that cannot be
    // evaluated ends up with the same text as a false one.
    int32_t Evaluate(CText& expression) override {
        if (Str(expression) != "fail") return 0;
        expression = "0";
        return 1;
    }
};

// CALC services for the walk: conditions are evaluated by FakeCalcEvaluator, and values compare as numbers
// when both are whole numbers, else as texts.
class FakeCalcServices : public ICalcServices {
  public:
    // The destructor sets null, not the services that were registered before, so two of these must
    // not be alive at the same time.
    FakeCalcServices() { SetCalcServices(this); }
    ~FakeCalcServices() override { SetCalcServices(nullptr); }

    std::unique_ptr<ICalcEvaluator> CreateCalcEvaluator(TRequestContext*, const CText&, const CText&,
                                                        const CText&) override {
        return std::make_unique<FakeCalcEvaluator>();
    }
    int32_t CompareValues(const CText& a, bool, const CText& b, bool) override {
        const std::string x = Str(a), y = Str(b);
        // Only digits count, so an empty text, "-5" and "1.5" are compared as texts.
        const auto isNumber = [](const std::string& s) {
            return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
        };
        // "10" against "9" compares as numbers and gives 1, but "10" against "9a" compares as
        // texts and gives -1. Digits must fit a long, because std::stol throws otherwise.
        if (isNumber(x) && isNumber(y)) return std::stol(x) < std::stol(y) ? -1 : std::stol(x) > std::stol(y);
        return x < y ? -1 : x > y;
    }
    void MarkCalcOperands(CText&) override {}
};

// Data-source services that record which mail and file objects the actions ask for; they make none.
class RecordingDataSourceServices : public IDataSourceServices {
  public:
    // As with the calculation fake, the destructor leaves null behind, so only one may be alive at
    // a time.
    RecordingDataSourceServices() { SetDataSourceServices(this); }
    ~RecordingDataSourceServices() override { SetDataSourceServices(nullptr); }

    std::unique_ptr<IDataSource> CreateDataSource(uint32_t, TRequestContext*, const CText&,
                                                  const CText&) override {
        return nullptr;
    }
    std::unique_ptr<IDataSource> CreateDalDataSource(TRequestContext*, const CText&, const CText&,
                                                     const CText&, const CText&, const CText&, const CText&,
                                                     const CText&) override {
        return nullptr;
    }
    std::unique_ptr<IDataSource> CreateEmailDataSource(TRequestContext*, const CText& name,
                                                       const CText& database) override {
        // The quotes make an empty name or database visible in the recorded text as ''.
        calls.push_back("mail data source '" + Str(name) + "' '" + Str(database) + "'");
        return nullptr;
    }
    std::unique_ptr<IQueryGenerator> CreateSelectGenerator(uint32_t, TRequestContext*, TSearchSpecification*,
                                                           IDataSource*) override {
        return nullptr;
    }
    std::unique_ptr<IQueryGenerator> CreateInsertGenerator(TRequestContext*, TInsertSpecification*,
                                                           IDataSource*) override {
        return nullptr;
    }
    std::unique_ptr<IQueryGenerator> CreateUpdateGenerator(TRequestContext*, TUpdateSpecification*,
                                                           IDataSource*) override {
        return nullptr;
    }
    std::unique_ptr<IQueryGenerator> CreateDeleteGenerator(TRequestContext*, TDeleteSpecification*,
                                                           IDataSource*) override {
        return nullptr;
    }
    std::unique_ptr<IQueryGenerator> CreateCustomGenerator(TRequestContext*, TCustomSpecification*,
                                                           IDataSource*) override {
        return nullptr;
    }
    std::unique_ptr<IQueryGenerator> CreateTransactionGenerator(TRequestContext*, TQuerySpecification*,
                                                                IDataSource*, int32_t) override {
        return nullptr;
    }
    std::unique_ptr<IQueryGenerator> CreateEmailGenerator(TRequestContext*,
                                                          TEmailSpecification* specification,
                                                          IDataSource*) override {
        calls.push_back("mail executor");
        // Lets a test check which action asked for the executor; a later request, for mail or
        // file, replaces it.
        executorOf = specification;
        return nullptr;
    }
    std::unique_ptr<IQueryGenerator> CreateFileGenerator(TRequestContext*,
                                                         TFileQuerySpecification* specification,
                                                         IDataSource*) override {
        calls.push_back("file executor");
        executorOf = specification;
        return nullptr;
    }

    std::vector<std::string> calls;
    // Not owned: it points into the test's tree and is valid only while that action lives.
    TQuerySpecification* executorOf = nullptr;
};

// An array variable of texts; cells counted from 1, nothing in row or column 0.
class TextArray : public Array {
  public:
    // The base class is initialised before rows_, so rows.size() is read before the vector is
    // moved from.
    explicit TextArray(std::vector<std::vector<std::string>> rows, VariableStore* store = nullptr)
        : Array("a", "", store, static_cast<uint32_t>(rows.size()), 0), rows_(std::move(rows)) {}

    // An empty cell inside the array gives a non-null pointer and length 0; a position outside
    // gives null and length 0. The pointer is the way to tell them apart.
    const char* GetCellData(int32_t row, int32_t column) const override {
        return Inside(row, column) ? rows_[row - 1][column - 1].data() : nullptr;
    }
    uint32_t GetCellLength(int32_t row, int32_t column) const override {
        return Inside(row, column) ? static_cast<uint32_t>(rows_[row - 1][column - 1].size()) : 0;
    }
    void Dump() const override {}
    // The contents are fixed: this and the two cell setters below return 3 and change nothing.
    int32_t AssignFrom(const Array&, int32_t, int32_t) override { return 3; }
    int32_t SetCellFromScalar(int32_t, int32_t, const Scalar&) override { return 3; }
    int32_t SetCell(int32_t, int32_t, const char*, uint32_t) override { return 3; }
    void ResizeStorage() override {}

  private:
    // The row must be tested before rows_[row - 1] is used. The column is tested against its own
    // row, so rows may differ in length.
    bool Inside(int32_t row, int32_t column) const {
        return row >= 1 && row <= static_cast<int32_t>(rows_.size()) && column >= 1 &&
               column <= static_cast<int32_t>(rows_[row - 1].size());
    }
    std::vector<std::vector<std::string>> rows_;
};

// A store that records the changes made to its arrays and whether its mutex was held for each.
class RecordingStore : public VariableStore {
  public:
    RecordingStore() : VariableStore(0) {}

    int32_t SetArrayCell(Variable*, int32_t row, int32_t column, const char* bytes,
                         uint32_t length) override {
        // The text is built from bytes and length, so it needs no terminating zero. The result of
        // Record is dropped in favour of cellStatus, which lets a test make cell changes fail
        // while they are still recorded.
        Record("cell " + std::to_string(row) + "," + std::to_string(column) + " " +
               std::string(bytes, length));
        return cellStatus;
    }
    int32_t AppendRow(Variable*) override { return Record("row"); }
    int32_t AppendColumn(Variable*) override { return Record("column"); }

    // From here on the overrides record nothing and return fixed results; only cell, row and
    // column changes matter to the tests.
    int32_t GetVariableByIndex(int32_t, const char*, std::unique_ptr<Variable>*) override { return 0; }
    int32_t GetVariable(const char*, const char*, std::unique_ptr<Variable>*) override { return 0; }
    int32_t StoreVariable(std::unique_ptr<Variable>*, const Variable&) override { return 0; }
    int32_t StoreVariableAs(std::unique_ptr<Variable>*, const char*, const char*, const Variable&) override {
        return 0;
    }
    int32_t GetUserTimeout(const char*) override { return -1; }
    int32_t SetUserTimeout(const char*, int32_t) override { return 0; }
    int32_t SetScalarValue(std::unique_ptr<Variable>*, const char*, const char*, const char*,
                           uint32_t) override {
        return 0;
    }
    int32_t GetOrCreateArray(std::unique_ptr<Variable>*, const char*, const char*, uint32_t,
                             uint32_t) override {
        return 0;
    }
    int32_t UpdateScalar(Variable*, const char*, uint32_t) override { return 0; }
    int32_t DeleteUserReference(const char*) override { return 0; }
    int32_t PurgeExpiredUsers() override { return 0; }
    int32_t DeleteVariable(const char*, const char*) override { return 0; }
    int32_t SaveVariables(std::FILE*) override { return 0; }
    int32_t LoadVariables(std::FILE*) override { return 0; }
    int32_t TouchUserReference(const char*) override { return 0; }
    int32_t HasUserReference(const char*) override { return 0; }
    int32_t CountVariables(const char*) override { return 0; }
    int32_t CountAllVariables() override { return 0; }
    int32_t CountUserReferences() override { return 0; }
    int32_t NextSerial() override { return 0; }

    // True when this thread holds the mutex (it is recursive: releasing succeeds only for its holder).
    bool MutexHeld() {
        // Probes by releasing one level of the lock. When that succeeds, Lock has to follow so
        // that the caller's recursion depth is what it was.
        if (mutex.Unlock() != 0) return false;
        mutex.Lock();
        return true;
    }

    // The default equals the result that Record gives for rows and columns.
    int32_t cellStatus = 1;
    std::vector<std::string> calls;

  private:
    // Marks a change made without the mutex in its text, as in "row (unlocked)", so a comparison
    // of the calls also checks the locking.
    int32_t Record(const std::string& call) {
        calls.push_back(call + (MutexHeld() ? "" : " (unlocked)"));
        return 1;
    }
};

// Runs the server's walk from root as the engine does: each node is asked for the next one, with the node
// the walk came from. Gives the names visited until EndNode ("end"), or "(no end)" after too many steps.
inline std::string Walk(ActionTreeNode* root, TRequestContext* context, int maxSteps = 100) {
    std::string visited;
    BranchDestination branch;
    // At the first step the root is asked as if the walk came from itself. Its name appears only
    // when the walk returns to it.
    ActionTreeNode* from = root;
    ActionTreeNode* at = root;
    for (int steps = 0; steps < maxSteps; ++steps) {
        // The node the walk came from tells a specification whether it is entered from its parent
        // or returned to from a child. The same branch object is passed to each step, so what one
        // action leaves in it reaches the next.
        ActionTreeNode* next = at->specification->NextNode(from, context, branch);
        // Must come before the name is read, because EndNode marks the end and is not an action to
        // visit.
        if (next == EndNode()) return visited + "end";
        visited += Str(next->specification->Name()) + " ";
        // from has to take the old value of at before at moves on.
        from = at;
        at = next;
    }
    return visited + "(no end)";
}
