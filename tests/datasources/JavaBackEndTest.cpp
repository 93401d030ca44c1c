// The Java action's executor and data source against a Java server peer on 127.0.0.1.

#include <gtest/gtest.h>

#include "ExecutorTestSupport.h"
#include "JavaPeer.h"
#include "OdbcTestDatabases.h"
#include "datasources/DataSourceFactory.h"
#include "datasources/java/JavaDataSource.h"
#include "datasources/java/JavaQueryGenerator.h"
#include "model/specs/JavaSpecification.h"

namespace {

// The generator and the fetching helpers share one source: Execute sends the request and the rows
// are then read from that source. generator is declared last and so destroyed first, while the
// context, spec and source it points to still exist.
class JavaBackEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        spec.SetClassName("Calc");
        spec.SetKind(kJavaClassKind);
        spec.SetHost("127.0.0.1");
        // The second argument is a tag whose value is defined below, so the bytes the peer records
        // show whether it was expanded before sending.
        SetArguments({"1", "<@ARG second>"});
        context.tags["<@ARG second>"] = "2";
    }
    void SetArguments(const std::vector<std::string>& texts) {
        CTextArray arguments;
        for (const auto& text : texts) arguments.Add(new CText(text.c_str()));
        spec.SetArguments(arguments);
        // The array holds texts made with new above; they are released here once spec has been
        // given them.
        arguments.DeleteAll();
    }
    // Prepares and executes against port, fetching into rows.
    int16_t Run(const std::string& port) {
        spec.SetPort(port.c_str());
        generator = std::make_unique<TJavaQueryGenerator>(&context, &spec, &source);
        generator->Prepare();
        return generator->Execute();
    }

    ExecutorContext context;
    TJavaQuerySpecification spec;
    TJavaDataSource source{&context, nullptr, nullptr};
    std::unique_ptr<TJavaQueryGenerator> generator;
};

// The start of a successful answer. The number of rows and then the number of columns follow it,
// and after them the values row by row.
const std::string kAck = Int32(258) + std::string(1, 100);

TEST_F(JavaBackEndTest, SendsTheClassAndArgumentsAndFetchesTheRows) {
    // Two rows of three columns, so six strings follow. The third is empty and must still fill its
    // cell: the first row reads a,b, with nothing after the last comma.
    JavaPeer peer(kAck + Int32(2) + Int32(3) + String("a") + String("b") + String("") + String("d") +
                  String("e") + String("f"));
    FetchTarget rows(source);
    ASSERT_EQ(Run(peer.Port()), 0);
    ASSERT_EQ(source.FetchAll(), 0);
    EXPECT_EQ(rows.Cells(), ",,|a,b,|d,e,f");
    // The request carries the class kind as 0x0b, the class name, a one-byte argument count and
    // the arguments, each string with its length in front. The second argument arrives as 2, the
    // tag's value.
    EXPECT_EQ(peer.Received(), Int32(258) + "\x01" + Int32(258) + "\x02\x0b" + String("Calc") + "\x02" +
                                   String("1") + String("2"));
    EXPECT_TRUE(context.errors.empty());
}

// A bean differs from a class in its kind byte, 0x0a instead of 0x0b. Having no arguments still
// sends a count byte of zero, written as std::string(1, 0) because a literal would end at the NUL.
TEST_F(JavaBackEndTest, ABeanWithoutArgumentsAndAnEmptyClassName) {
    spec.SetKind(kJavaBeanKind);
    SetArguments({});
    JavaPeer bean(kAck + Int32(0) + Int32(0));
    EXPECT_EQ(Run(bean.Port()), 0);
    EXPECT_EQ(source.FetchRow(), -104);  // no rows: the connection ends
    EXPECT_EQ(bean.Received(),
              Int32(258) + "\x01" + Int32(258) + "\x02\x0a" + String("Calc") + std::string(1, 0));

    spec.SetClassName("");
    // Without a class name the request is the number and a zero byte. The peer reads on only after
    // a 1 there, so it stops, sends its empty answer and Execute fails.
    JavaPeer empty("");
    EXPECT_EQ(Run(empty.Port()), -101);
    source.FetchRow();  // ends the connection, as after the last row
    EXPECT_EQ(empty.Received(), Int32(258) + std::string(1, 0));
}

TEST_F(JavaBackEndTest, FailedAnswersGiveTheirRecords) {
    struct Case {
        std::string answer;
        std::string message;
        std::string detail;
    };
    // In turn: a wrong first number, a message from the server, a message of 600 characters that
    // is cut to 255, and an answer that ends after the row count, before the number of columns.
    for (const Case& c : {Case{Int32(257) + std::string(1, 100), "Error communicating with Java server.",
                               "Invalid magic number."},
                          Case{Int32(258) + "\x01" + String("no such class"),
                               "A Java server error has occurred.", "no such class"},
                          Case{Int32(258) + "\x01" + String(std::string(600, 'm')),
                               "A Java server error has occurred.", std::string(255, 'm')},
                          Case{kAck + Int32(1), "Error communicating with Java server.",
                               "Unable to receive number of column."}}) {
        SCOPED_TRACE(c.detail);
        context.errors.clear();
        context.details.clear();
        JavaPeer peer(c.answer);
        EXPECT_EQ(Run(peer.Port()), -101);
        // Ends the client's connection. The peer's thread reads until the client closes and
        // Received joins that thread, so an open connection would keep the test waiting.
        source.FetchRow();
        peer.Received();
        ASSERT_EQ(context.errors.size(), 2u);
        EXPECT_EQ(context.errors[0], std::make_pair(0, c.message));
        EXPECT_EQ(context.details[0], c.detail);
    }
}

// A buffer of 5 leaves room for 4 characters and the terminator, so abcdefghij becomes abcd. The
// other 6 bytes still have to be read from the connection, or the next value's length would be
// taken from them.
TEST_F(JavaBackEndTest, AValueLongerThanTheBufferIsCutAndTheNextOneStaysInStep) {
    ASSERT_EQ(source.SetItemBufferSize(5), 0);
    JavaPeer peer(kAck + Int32(2) + Int32(1) + String("abcdefghij") + String("xyz"));
    FetchTarget rows(source);
    ASSERT_EQ(Run(peer.Port()), 0);
    ASSERT_EQ(source.FetchAll(), 0);
    EXPECT_EQ(rows.Cells(), "|abcd|xyz");
}

// The argument count travels in one byte, so 256 does not fit. The loop starts no peer, and the
// first detail has to name the limit, not a failed connection. The run after the loop shows that
// 255 arguments still pass.
TEST_F(JavaBackEndTest, RequestsTheProtocolCannotCarryAreRefusedUnsent) {
    std::vector<std::string> many(256, "x");
    struct Case {
        std::vector<std::string> arguments;
        const char* detail;
    };
    for (const Case& c :
         {Case{many, "Too many arguments for the Java server (at most 255)."},
          Case{{std::string(65536, 'x')}, "A text for the Java server is longer than 65535 bytes."}}) {
        context.errors.clear();
        context.details.clear();
        SetArguments(c.arguments);
        EXPECT_EQ(Run("1"), -101);
        ASSERT_FALSE(context.errors.empty());
        EXPECT_EQ(context.details[0], c.detail);
    }
    SetArguments(std::vector<std::string>(255, "x"));
    JavaPeer peer(kAck + Int32(0) + Int32(0));
    EXPECT_EQ(Run(peer.Port()), 0);
    EXPECT_EQ(source.FetchRow(), -104);
}

// The action needs both switches. As for files, only off and OFF count; Off, oFF and an empty text
// leave it enabled. Prepare already reports -401, so the enabled case needs no peer and is not
// executed.
TEST_F(JavaBackEndTest, EitherSwitchOffDisablesTheAction) {
    struct Case {
        const char* javaSwitch;
        const char* externalSwitch;
        bool disabled;
    };
    for (const Case& c : {Case{"off", "on", true}, Case{"", "OFF", true}, Case{"Off", "oFF", false}}) {
        context.errors.clear();
        context.server.system = {{"javaSwitch", c.javaSwitch}, {"externalSwitch", c.externalSwitch}};
        generator = std::make_unique<TJavaQueryGenerator>(&context, &spec, &source);
        generator->Prepare();
        EXPECT_EQ(context.ErrorNumbers() == std::vector<int32_t>{-401}, c.disabled) << c.javaSwitch;
        if (c.disabled) {
            EXPECT_EQ(generator->Execute(), -101);
        }
    }
}

TEST_F(JavaBackEndTest, TheFactoryMakesTheJavaBackEnd) {
    TDataSourceFactory factory;
    // The factory is a local object, so its registration is taken back at the end of the test,
    // before it goes out of scope.
    SetDataSourceServices(&factory);
    std::unique_ptr<IDataSource> server = spec.CreateDataSource(&context);
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(spec.MatchesDataSource(server.get(), &context));
    JavaPeer peer(kAck + Int32(1) + Int32(1) + String("3"));
    spec.SetPort(peer.Port().c_str());
    std::unique_ptr<IQueryGenerator> executor = spec.CreateGenerator(&context, server.get());
    ASSERT_NE(executor, nullptr);
    executor->Prepare();
    // The fetch functions belong to TJavaDataSource, not to the interface the factory returns. The
    // cast gives null if the factory made another kind of source.
    auto* java = dynamic_cast<TJavaDataSource*>(server.get());
    FetchTarget rows(*java);
    EXPECT_EQ(executor->Execute(), 0);
    EXPECT_EQ(java->FetchAll(), 0);
    EXPECT_EQ(rows.Cells(), "|3");
    SetDataSourceServices(nullptr);
}

}  // namespace
