// A DLL action and a Java action read from an application file run through their back ends: the file's
// parameters reach the user's library and the Java server.

#include <gtest/gtest.h>

#include "ExecutorTestSupport.h"
#include "JavaPeer.h"
#include "OdbcTestDatabases.h"
#include "datasources/DataSourceFactory.h"
#include "datasources/dll/NTDataSource.h"
#include "datasources/java/JavaDataSource.h"
#include "model/ActionTree.h"
#include "model/AppFileTestSupport.h"
#include "model/specs/DllSpecification.h"
#include "model/specs/JavaSpecification.h"

namespace {

// Reads an application file and runs its DLL action and its Java action through the data source
// and executor that each action creates itself. SetUp installs the factory before reading the
// document. A test then sets the context's tags, finds its action by name, creates the source and
// hands both to RunAction, which returns the rows as one text.
class ExternalActionFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDataSourceServices(&factory);
        const Bytes bytes =
            ReadFileBytes(std::string(VESSA_FIXTURES_DIR) + "/external-backends/external-backends.vaf");
        ASSERT_EQ(ReadDocument(document, bytes), 0);
    }
    // The factory is a member of the fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed.
    void TearDown() override { SetDataSourceServices(nullptr); }

    TQuerySpecification* Action(const char* name) {
        // A missing node may come back as null or as the end node. Both give null here, which the
        // callers' casts and assertions then report.
        ActionTreeNode* node = document.FindNodeByName(CText(name), nullptr);
        return node != nullptr && node != EndNode() ? node->specification : nullptr;
    }
    // Prepares and executes the action on its own data source and gives the fetched rows.
    std::string RunAction(TQuerySpecification& action, IDataSource& source) {
        auto& data = dynamic_cast<TDataSource&>(source);
        std::unique_ptr<IQueryGenerator> executor = action.CreateGenerator(&context, &source);
        EXPECT_NE(executor, nullptr);
        // ASSERT macros work only in functions returning void, so a missing executor is reported
        // above and left here by hand.
        if (executor == nullptr) return "";
        executor->Prepare();
        // The array has to be attached before FetchAll, which fails without one.
        FetchTarget rows(data);
        EXPECT_EQ(executor->Execute(), 0);
        EXPECT_EQ(data.FetchAll(), 0);
        return rows.Cells();
    }

    TDataSourceFactory factory;
    TQueryDocument document;
    ExecutorContext context;
};

TEST_F(ExternalActionFileTest, TheDllActionsParametersReachTheLibrary) {
    // Set before the source is created, because the library's path itself comes from a tag. The
    // rows tag asks for two rows and the who tag ends up in their cells.
    context.tags = {{"<@ARG library>", VESSA_EXTERNAL_WORKING}, {"<@ARG rows>", "2"}, {"<@ARG who>", "file"}};
    context.server.system["dllRoot"] = std::filesystem::path(VESSA_EXTERNAL_WORKING).parent_path().string();
    TQuerySpecification* action = Action("Library");
    ASSERT_NE(dynamic_cast<TNTQuerySpecification*>(action), nullptr);
    std::unique_ptr<IDataSource> source = action->CreateDataSource(&context);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(dynamic_cast<TNTDataSource&>(*source).ConnectWithRetries(0, 0), 0);
    EXPECT_EQ(RunAction(*action, *source), ",|r1c0:file,r1c1:file|r2c0:file,r2c1:file");
    EXPECT_EQ(dynamic_cast<TNTDataSource&>(*source).Disconnect(0), 0);
}

TEST_F(ExternalActionFileTest, TheJavaActionsArgumentsReachTheJavaServer) {
    // The peer is given its whole answer in advance; the closing text 4.20 is what comes back as
    // the single fetched cell.
    JavaPeer peer(Int32(258) + std::string(1, 100) + Int32(1) + Int32(1) + String("4.20"));
    context.tags = {{"<@ARG port>", peer.Port()}, {"<@ARG item>", "tea"}};
    TQuerySpecification* action = Action("Convert");
    ASSERT_NE(dynamic_cast<TJavaQuerySpecification*>(action), nullptr);
    std::unique_ptr<IDataSource> source = action->CreateDataSource(&context);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(RunAction(*action, *source), "|4.20");
    // The tea argument comes from the item tag. No tag supplies shop.Prices or EUR, so those must
    // have come from the file.
    EXPECT_EQ(peer.Received(), Int32(258) + "\x01" + Int32(258) + "\x02\x0b" + String("shop.Prices") +
                                   "\x02" + String("tea") + String("EUR"));
}

}  // namespace
