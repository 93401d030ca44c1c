// The server counters and the request's stopwatches against a clock the test moves.

#include <gmock/gmock.h>

#include "EngineTestHost.h"

namespace {

using ServerInformation = EngineTest;

// The row positions checked here are fixed: the names must follow the order of
// ServerStatusItemNames, so inserting a counter shifts the indexes below.
TEST_F(ServerInformation, StatusTableListsEveryCounterWithTheStoresCountedAndTheUpTimeInMinutes) {
    // These are seconds: 150 of them make two and a half minutes, and the UpTime row shows the
    // whole minutes, 2.
    clock.now += 150;
    std::unique_ptr<Variable> copy;
    userStore.SetScalarValue(&copy, "a", "u1", "1", 1);
    userStore.SetScalarValue(&copy, "b", "u2", "1", 1);
    const int32_t localVariables = localStore.CountAllVariables();
    const std::string table = Expand("<@SERVERSTATUS RPREFIX=\"\" RSUFFIX=\";\" CPREFIX=\"\" CSUFFIX=\",\">");
    std::vector<std::string> rows;
    // With empty prefixes a row reads "name,value," and ends at ";", so each piece keeps its last
    // comma, as in "UpTime,2,".
    for (size_t start = 0, end; (end = table.find(';', start)) != std::string::npos; start = end + 1)
        rows.push_back(table.substr(start, end - start));
    ASSERT_EQ(rows.size(), 30u) << table;
    for (int32_t item = 0; item < kServerStatusItemCount; ++item)
        EXPECT_EQ(rows[item].substr(0, rows[item].find(',')), ServerStatusItemNames[item]);
    EXPECT_EQ(rows[2], "UpTime,2,");
    EXPECT_EQ(rows[26], "NumUsersShared,2,");
    EXPECT_EQ(rows[27], "NumVarsShared,2,");
    EXPECT_EQ(rows[29], "NumVarsLocal," + std::to_string(localVariables) + ",");
    EXPECT_EQ(Expand("<@SERVERSTATUS VALUE=UpTime>"), "2");
    // Outside body text the tag gives the array's reference.
    const std::unique_ptr<Variable> array =
        request->ResolveObjectReference(CText(Expand("<@SERVERSTATUS>", 0).c_str()));
    const auto* counters = dynamic_cast<const Array*>(array.get());
    ASSERT_NE(counters, nullptr);
    EXPECT_EQ(counters->GetRows(), 30u);
    EXPECT_EQ(counters->GetColumns(), 2u);
}

TEST_F(ServerInformation, TimersGrowWithTheCoarseTicks) {
    request->SetNamedNumber(CText("ELAPSED"), 1000 - 60);
    EXPECT_EQ(Expand("<@TIMER>"), "1000");
    EXPECT_EQ(Expand("<@TIMER NAME=t VALUE=0>"), "");
    // Three ticks add 50 to the request's timer and to the named one alike, and the name is found
    // in either letter case.
    clock.ticks += 3;
    EXPECT_EQ(Expand("<@TIMER>|<@TIMER NAME=T>"), "1050|50");
    // Setting a timer prints nothing, and a value that is not a number starts it at 0.
    EXPECT_EQ(Expand("<@TIMER NAME=t VALUE=\"<@ARG uid>\">|<@TIMER NAME=t>"), "|0");
}

}  // namespace
