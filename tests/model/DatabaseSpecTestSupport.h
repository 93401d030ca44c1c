#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AppFileTestSupport.h"
#include "FieldTestSupport.h"
#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/ContainerSpecification.h"
#include "model/DiskFile.h"
#include "model/FourCC.h"
#include "model/QueryDocument.h"
#include "model/runtime/DataSourceInterface.h"
#include "model/runtime/DataSourceServices.h"
#include "model/runtime/QueryGenerator.h"
#include "model/runtime/ServerState.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/SearchSpecification.h"
#include "model/specs/SourceSpecification.h"

template <size_t N>
std::string Field(const char (&field)[N]) {
    // The array reference lets the compiler work out the size, so the limit passed on always
    // matches the field. A plain pointer does not compile here.
    CText text;
    ReadTextField(field, N, text);
    return Str(text);
}

// A file object over a growable byte vector, for reading and writing single items.
class BufferFile : public TDiskFile {
  public:
    BufferFile() = default;
    explicit BufferFile(Bytes bytes) : bytes(std::move(bytes)) {}

    uint32_t GetLength() override { return static_cast<uint32_t>(bytes.size()); }
    // Any offset is accepted, even past the end, and the first argument plays no part. Limits are
    // checked when bytes are read.
    int16_t Seek(uint32_t, uint32_t offset) override {
        position_ = offset;
        return 0;
    }
    int16_t ReadBytes(uint32_t count, void* destination) override {
        // Reading exactly up to the end is allowed: with four bytes, a read of 4 from 0 works and
        // a read of 5 gives -1. A refused read changes neither the position nor the destination.
        if (position_ + count > bytes.size()) return -1;
        std::copy_n(bytes.begin() + position_, count, static_cast<uint8_t*>(destination));
        position_ += count;
        return 0;
    }
    int16_t WriteBytes(uint32_t count, const void* source) override {
        // Grows only as far as needed, so writing in the middle keeps the length. A gap left by
        // seeking past the end is filled with zeros: with 3 bytes held, writing 2 at offset 4
        // gives 6 bytes, and byte 3 is zero.
        if (position_ + count > bytes.size()) bytes.resize(position_ + count);
        std::copy_n(static_cast<const uint8_t*>(source), count, bytes.begin() + position_);
        position_ += count;
        return 0;
    }

    Bytes bytes;

  private:
    size_t position_ = 0;
};

// The bytes of one item as the specification writes it (empty when it writes no such item).
inline Bytes WrittenItem(TQuerySpecification& specification, uint32_t tag) {
    BufferFile file;
    CSectionMap map;
    uint32_t position = 0;
    // All items are written into one buffer, and the map notes tag, offset and length for each.
    // The wanted item is then cut out by its entry; if a tag occurs twice, the first entry is
    // taken.
    EXPECT_EQ(specification.WriteItems(&file, position, &map), 0);
    for (const SectionEntry& entry : map.GetEntries()) {
        if (entry.tag == tag) {
            return Bytes(file.bytes.begin() + entry.offset, file.bytes.begin() + entry.offset + entry.length);
        }
    }
    // An item written with no bytes gives the same result, so a caller cannot tell that from a
    // missing one.
    return Bytes();
}

// Reads one item made of bytes into the specification; the reader's status.
inline int16_t ReadItemBytes(TQuerySpecification& specification, uint32_t tag, const Bytes& item) {
    BufferFile file(item);
    // The item is the file's whole content, so it starts at offset 0 and ends with the buffer.
    return specification.ReadItem(&file, tag, 0, static_cast<uint32_t>(item.size()));
}

// A record-list item: the big-endian count, then the records' bytes.
inline Bytes RecordItem(uint32_t count, const Bytes& records) {
    Bytes item(4);
    // The count is taken as given and not compared with the records, so a test can build an item
    // that promises more than it holds. A count of 2 gives the bytes 00 00 00 02.
    WriteBigEndian32(item.data(), count);
    item.insert(item.end(), records.begin(), records.end());
    return item;
}

// A data-source part with every field set, each text different.
inline void FillDataSource(TSourceSpecification& specification) {
    // As no two texts are alike, a swap of two fields, such as the user and the deployment user,
    // shows up in a comparison.
    specification.SetDataSourceType(FourCC("odbc"));
    specification.SetDataSourceName("Shop data");
    specification.SetHost("shop-dsn");
    specification.SetDatabase("shopdb");
    specification.SetUser("designer");
    specification.SetPassword("Secret1");
    specification.SetDbms("PostgreSQL");
    specification.SetDbmsUser("dbms-user");
    specification.SetDbmsPassword("dbms-pass");
    specification.SetDatabaseUser("db-user");
    specification.SetDatabasePassword("db-pass");
    specification.SetDeploymentUser("server");
    specification.SetDeploymentPassword("Secret2");
    specification.SetDeploymentDbmsUser("server-dbms");
    specification.SetDeploymentDbmsPassword("server-dbms-pass");
    specification.SetDeploymentDatabaseUser("server-db");
    specification.SetDeploymentDatabasePassword("server-db-pass");
}

// The base texts every action has, set so that a round trip shows they survive beside the class's own.
inline void FillBase(TQuerySpecification& specification, const char* name) {
    specification.SetName(name);
    specification.SetComment("a comment");
    specification.SetResultsHtml("<p><@COLUMN name></p>");
    specification.SetNoResultsHtml("none");
    specification.SetErrorHtml("failed");
    specification.SetPushFlag(1);
}

// A document whose root container holds the actions; a group gets its body container.
inline void HangUnderRoot(TQueryDocument& document, const std::vector<TQuerySpecification*>& actions) {
    // The nodes keep the pointers they are given, and deleting an action tree deletes its
    // specifications. The actions should therefore come from new and have no other owner.
    auto* rootSpecification = new TContainerSpecification();
    rootSpecification->SetName("Root");
    auto* root = new ActionTreeNode(rootSpecification);
    rootSpecification->SetTreeNode(root);
    rootSpecification->SetDocument(&document);
    int bodies = 0;
    for (TQuerySpecification* action : actions) {
        auto* node = new ActionTreeNode(action);
        // Node and specification have to know each other: the tree is followed through nodes,
        // while a specification finds its own place through its node.
        action->SetTreeNode(node);
        action->SetDocument(&document);
        AppendChildNode(root, node);
        // A group accepts its children only if the first is a container, so it gets an empty one
        // here. The counter gives each body its own name: Body1, Body2 and so on.
        if (action->IsGroup()) {
            auto* body = new TContainerSpecification();
            body->SetName(("Body" + std::to_string(++bodies)).c_str());
            auto* bodyNode = new ActionTreeNode(body);
            body->SetTreeNode(bodyNode);
            AppendChildNode(node, bodyNode);
        }
    }
    // The document gets the root last, when the tree below it is complete.
    document.SetRootNode(root);
}

// The specification of the first action under the root.
inline TQuerySpecification* FirstAction(const TQueryDocument& document) {
    // Nothing is checked on the way, so the document needs a root with at least one child.
    return document.GetRootNode()->firstChild->specification;
}

// The visits of a property walk from its start to its end, as "id,row" texts.
inline std::vector<std::string> PropertyWalk(TQuerySpecification& specification) {
    std::vector<std::string> visits;
    int32_t id = 0;
    int32_t row = 0;
    // The id and row are both input and output: NextProperty moves on from the values the last
    // call left. Any status other than 0 ends the walk, whether it means the end or an error. Row
    // 2 of property 200 is noted as "200,2".
    for (int16_t status = specification.FirstProperty(id, row); status == 0;
         status = specification.NextProperty(id, row)) {
        visits.push_back(std::to_string(id) + "," + std::to_string(row));
    }
    return visits;
}

// The mocks' and the fake's constructors and destructors are compiled once, in TestDoubles.cpp.
class MockDataSource : public IDataSource {
  public:
    MockDataSource();
    ~MockDataSource() override;
    // A call without a set action returns gmock's default, so IsConnected says false and
    // BeginTransaction gives 0. Results passed through a CText reference stay as the caller had
    // them unless an action fills them in.
    MOCK_METHOD(uint32_t, GetKindCode, (), (override));
    MOCK_METHOD(void, GetName, (CText&), (override));
    MOCK_METHOD(void, GetDatabase, (CText&), (override));
    MOCK_METHOD(void, GetLogin, (CText&, CText&), (override));
    MOCK_METHOD(void, SetLogin, (const CText&, const CText&), (override));
    MOCK_METHOD(bool, IsConnected, (), (override));
    MOCK_METHOD(int16_t, SelectDatabase, (const CText&), (override));
    MOCK_METHOD(bool, CanBeginTransaction, (), (override));
    MOCK_METHOD(void, OpenTransactionState, (uint8_t, int32_t), (override));
    MOCK_METHOD(int16_t, BeginTransaction, (), (override));
};

class MockServerState : public TServerState {
  public:
    MockServerState();
    ~MockServerState() override;
    // The value comes back through the last argument and the int16_t is only a status. A test that
    // needs a variable's value has to set an action that writes it there.
    MOCK_METHOD(int16_t, GetVariableValue, (TRequestContext*, const CText&, const CText&, CText&),
                (override));
    MOCK_METHOD(int16_t, AssignVariable,
                (TRequestContext*, const CText&, const CText&, const CText&, const VariableAttributes*),
                (override));
    MOCK_METHOD(bool, IsMemoryLow, (), (override));
    MOCK_METHOD(int32_t, GetDataSourceLife, (), (override));
    MOCK_METHOD(void, GetDomainName, (CText&), (override));
    MOCK_METHOD(int32_t, GetYieldThreshold, (), (override));
};

// An executor that only says which factory made it and for what.
class RecordedGenerator : public IQueryGenerator {
  public:
    // The commit value stays at -1 for every kind but a transaction, so a test can tell whether
    // one was passed on.
    RecordedGenerator(std::string kind, TQuerySpecification* specification, IDataSource* dataSource,
                      int32_t commit = -1)
        : kind(std::move(kind)), specification(specification), dataSource(dataSource), commit(commit) {}
    void Prepare() override {}
    int16_t Execute() override { return 0; }
    void GetStatementText(CText&) override {}
    bool ReturnsRows() override { return false; }
    // Hands the caller's array back unchanged, in keeping with ReturnsRows saying false.
    Array* FetchResultsInto(Array* variable) override { return variable; }

    std::string kind;
    // Plain pointers, kept so that a test can compare them; the generator deletes neither, and
    // both must outlive any use through it.
    TQuerySpecification* specification;
    IDataSource* dataSource;
    int32_t commit;
};

// Data-source services whose data sources are mocks and whose executors record how they were made.
class FakeDataSourceServices : public IDataSourceServices {
  public:
    FakeDataSourceServices();
    ~FakeDataSourceServices() override;

    std::unique_ptr<IDataSource> CreateDataSource(uint32_t kind, TRequestContext*, const CText& host,
                                                  const CText& database) override {
        // The parts are joined by single spaces: kind "odbc", host "shop-dsn" and database
        // "shopdb" are noted as "odbc shop-dsn shopdb". An empty part leaves its space behind.
        made.push_back(FourCCText(kind) + " " + Str(host) + " " + Str(database));
        return NewDataSource();
    }
    std::unique_ptr<IDataSource> CreateDalDataSource(TRequestContext*, const CText& host,
                                                     const CText& database, const CText& dbms,
                                                     const CText& dbmsUser, const CText& dbmsPassword,
                                                     const CText& databaseUser,
                                                     const CText& databasePassword) override {
        // Two spaces follow "dal", and an expected text has to repeat them. The rest comes in the
        // order of the arguments, passwords included.
        made.push_back("dal  " + Str(host) + " " + Str(database) + " " + Str(dbms) + " " + Str(dbmsUser) +
                       " " + Str(dbmsPassword) + " " + Str(databaseUser) + " " + Str(databasePassword));
        return NewDataSource();
    }
    std::unique_ptr<IDataSource> CreateEmailDataSource(TRequestContext*, const CText&,
                                                       const CText&) override {
        // Email sources are not provided, and the request is not noted in made either. The email
        // and file generators below also give null.
        return nullptr;
    }
    std::unique_ptr<IQueryGenerator> CreateSelectGenerator(uint32_t kind, TRequestContext*,
                                                           TSearchSpecification* specification,
                                                           IDataSource* dataSource) override {
        // Only this generator takes a kind code, so its record carries it, as in "select odbc";
        // the others are noted by a fixed word.
        return Recorded("select " + FourCCText(kind), specification, dataSource);
    }
    std::unique_ptr<IQueryGenerator> CreateInsertGenerator(TRequestContext*,
                                                           TInsertSpecification* specification,
                                                           IDataSource* dataSource) override {
        return Recorded("insert", specification, dataSource);
    }
    std::unique_ptr<IQueryGenerator> CreateUpdateGenerator(TRequestContext*,
                                                           TUpdateSpecification* specification,
                                                           IDataSource* dataSource) override {
        return Recorded("update", specification, dataSource);
    }
    std::unique_ptr<IQueryGenerator> CreateDeleteGenerator(TRequestContext*,
                                                           TDeleteSpecification* specification,
                                                           IDataSource* dataSource) override {
        return Recorded("delete", specification, dataSource);
    }
    std::unique_ptr<IQueryGenerator> CreateCustomGenerator(TRequestContext*,
                                                           TCustomSpecification* specification,
                                                           IDataSource* dataSource) override {
        return Recorded("custom", specification, dataSource);
    }
    std::unique_ptr<IQueryGenerator> CreateTransactionGenerator(TRequestContext*,
                                                                TQuerySpecification* specification,
                                                                IDataSource* dataSource,
                                                                int32_t commit) override {
        // Built directly because Recorded has no parameter for the commit value.
        return std::make_unique<RecordedGenerator>("transaction", specification, dataSource, commit);
    }
    std::unique_ptr<IQueryGenerator> CreateEmailGenerator(TRequestContext*, TEmailSpecification*,
                                                          IDataSource*) override {
        return nullptr;
    }
    std::unique_ptr<IQueryGenerator> CreateFileGenerator(TRequestContext*, TFileQuerySpecification*,
                                                         IDataSource*) override {
        return nullptr;
    }

    static std::string FourCCText(uint32_t code) {
        // The highest byte becomes the first character. The closing 0 ends the text, and a zero
        // byte within the code would end it earlier.
        const char characters[] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                                   static_cast<char>(code >> 8), static_cast<char>(code), 0};
        return characters;
    }

    // What each data-source factory call asked for, in order.
    std::vector<std::string> made;
    // The data source the next factory call hands out (a fresh mock when null).
    std::unique_ptr<MockDataSource> next;

  private:
    std::unique_ptr<IDataSource> NewDataSource() {
        // Moving leaves next null, so a prepared mock is handed out once and the following call
        // gets a fresh one. A test that wants to reach the mock later has to keep its raw pointer
        // before the call.
        if (next != nullptr) return std::move(next);
        // NiceMock keeps gmock from warning about calls for which the test has set no expectation.
        return std::make_unique<::testing::NiceMock<MockDataSource>>();
    }
    static std::unique_ptr<IQueryGenerator> Recorded(std::string kind, TQuerySpecification* specification,
                                                     IDataSource* dataSource) {
        // The commit argument is left out, so the record keeps its default of -1.
        return std::make_unique<RecordedGenerator>(std::move(kind), specification, dataSource);
    }
};
