// The model's actions creating their executors and data sources through the installed factory.

#include "datasources/DataSourceFactory.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "ExecutorTestSupport.h"
#include "GeneratorTestSupport.h"
#include "datasources/executors/EmailDataSource.h"
#include "datasources/executors/EmailQueryGenerator.h"
#include "datasources/executors/FileQueryGenerator.h"
#include "datasources/executors/TransactionGenerator.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/DialectSelectGenerators.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "model/QueryDocument.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/MailSpecification.h"
#include "model/specs/TransactionSpecifications.h"

namespace {

// Installs the factory for one test and takes it away again.
class DataSourceFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override { SetDataSourceServices(&factory); }
    // The installed pointer refers to the fixture's own member, so it has to be cleared before the
    // fixture is destroyed or it would dangle.
    void TearDown() override { SetDataSourceServices(nullptr); }
    TDataSourceFactory factory;
};

TEST_F(DataSourceFactoryTest, SearchActionGetsTheGeneratorOfItsResolvedKind) {
    struct Case {
        uint32_t actionKind;
        uint32_t documentKind;
        const std::type_info& generator;
    };
    // The action's own kind wins over the document's: odbc in an oci document gets the ODBC
    // generator. Only dflt falls back to the document's kind, and FMPm gets the plain SQL
    // generator.
    const Case cases[] = {
        {FourCC("odbc"), FourCC("oci "), typeid(TODBCSelectGenerator)},
        {FourCC("oci "), FourCC("odbc"), typeid(TOCISelectGenerator)},
        {FourCC("dal "), FourCC("odbc"), typeid(TDALSelectGenerator)},
        {FourCC("FMPm"), FourCC("odbc"), typeid(TSQLSelectGenerator)},
        {FourCC("dflt"), FourCC("oci "), typeid(TOCISelectGenerator)},
        {FourCC("dflt"), FourCC("dal "), typeid(TDALSelectGenerator)},
    };
    // Every case is given this one unconnected ODBC source, even those expecting Oracle or DAL
    // generators, so the choice follows the kind codes and not the source.
    TODBCDataSource source(nullptr, "Unconnected", nullptr);
    for (const Case& c : cases) {
        TQueryDocument document;
        document.SetHostType(c.documentKind);
        TSearchSpecification spec;
        spec.SetDocument(&document);
        spec.SetDataSourceType(c.actionKind);
        std::unique_ptr<IQueryGenerator> generator = spec.CreateGenerator(nullptr, &source);
        ASSERT_NE(generator, nullptr);
        EXPECT_EQ(typeid(*generator), c.generator) << c.generator.name();
    }
}

TEST_F(DataSourceFactoryTest, DatabaseActionsGetTheirExecutorsAndOdbcItsDataSource) {
    TODBCDataSource source(nullptr, "Unconnected", nullptr);
    TInsertSpecification insert;
    TUpdateSpecification update;
    TDeleteSpecification remove;
    TCustomSpecification custom;
    // Maps a null generator to the type of nullptr, so that a missing executor fails the
    // comparison; typeid on a dereferenced null pointer would throw std::bad_typeid instead. The
    // return type is spelled out because type_info cannot be copied. The reference outlives the
    // generator, as type_info objects last for the whole program.
    auto typeOf = [](const std::unique_ptr<IQueryGenerator>& generator) -> const std::type_info& {
        return generator ? typeid(*generator) : typeid(nullptr);
    };
    EXPECT_EQ(typeOf(insert.CreateGenerator(nullptr, &source)), typeid(TSQLInsertGenerator));
    EXPECT_EQ(typeOf(update.CreateGenerator(nullptr, &source)), typeid(TSQLUpdateGenerator));
    EXPECT_EQ(typeOf(remove.CreateGenerator(nullptr, &source)), typeid(TSQLDeleteGenerator));
    EXPECT_EQ(typeOf(custom.CreateGenerator(nullptr, &source)), typeid(TSQLCustomGenerator));

    // Creating a source only names it: neither this one nor the Oracle one is connected yet. An
    // unsupported kind such as java gives null, which callers must check for.
    std::unique_ptr<IDataSource> odbc =
        factory.CreateDataSource(FourCC("odbc"), nullptr, CText("Shop"), CText());
    ASSERT_NE(odbc, nullptr);
    CText name;
    odbc->GetName(name);
    EXPECT_STREQ(name.GetText(), "Shop");
    EXPECT_FALSE(odbc->IsConnected());
    std::unique_ptr<IDataSource> oracle =
        factory.CreateDataSource(FourCC("oci "), nullptr, CText("Shop"), CText());
    ASSERT_NE(oracle, nullptr);
    EXPECT_EQ(oracle->GetKindCode(), FourCC("oci "));
    EXPECT_FALSE(oracle->IsConnected());
    EXPECT_EQ(factory.CreateDataSource(FourCC("java"), nullptr, CText("Shop"), CText()), nullptr);
    // The transaction executor is asked for directly here, and it accepts a custom action's
    // specification as well as a transaction's own.
    EXPECT_EQ(typeOf(factory.CreateTransactionGenerator(nullptr, &custom, &source, 1)),
              typeid(TSQLTransactionGenerator));
}

// Run-time steps a request context takes part in, observed without a database.
TEST(SQLGeneratorRequestTest, FetchWindowStartRowAndDirectDbmsExpansion) {
    GeneratorContext context;
    context.tags["<@ARG start>"] = "3";
    DbmsDataSource source;
    TSearchSpecification spec;
    AddTable(spec, "t");
    AddSelect(spec, "a", "t");
    spec.SetStartRow("<@ARG start>");
    CText maximum("10");
    spec.SetMaxMatches(&maximum);
    TSQLSelectGenerator search(&context, &spec, &source);
    search.Prepare();
    EXPECT_EQ(context.startRow, "3");
    search.Execute();
    EXPECT_EQ(source.firstRow, "3");
    EXPECT_EQ(source.maximumRows, "10");

    TCustomSpecification custom;
    CText sql("SELECT * FROM t WHERE a = '<@ARG start>'");
    custom.SetSql(&sql);
    custom.SetStartRow("0");
    TSQLCustomGenerator direct(&context, &custom, &source);
    for (const char* noEncoding : {"", "TRUE"}) {
        context.server.settings["noSQLEncoding"] = noEncoding;
        // The same generator and context serve both rounds, and front() would keep reading the
        // first round's flag without this clear. An empty setting must give flag 1 and TRUE must
        // give 0, while the expanded SQL stays the same.
        context.sqlEncodeFlags.clear();
        EXPECT_EQ(Prepared(direct), "SELECT * FROM t WHERE a = '3'");
        ASSERT_FALSE(context.sqlEncodeFlags.empty());
        EXPECT_EQ(context.sqlEncodeFlags.front(), *noEncoding == '\0' ? 1 : 0) << noEncoding;
    }
    // A start row the action stores that is no row number is the first row; the request's is refused.
    for (const auto& [startRow, status] :
         {std::pair{"0", 0}, std::pair{"zero", 0}, std::pair{"<@ARG zero>", -101}}) {
        context.tags["<@ARG zero>"] = "0";
        custom.SetStartRow(startRow);
        context.ClearErrors();
        // A marker that Execute has to replace. For the stored "0" and "zero" it becomes "1"; for
        // the tag, which also expands to 0, Execute answers -101 with one error and the marker
        // stays, showing that no window reached the source.
        source.firstRow = "untouched";
        direct.Prepare();
        EXPECT_EQ(direct.Execute(), status) << startRow;
        EXPECT_EQ(context.ErrorNumbers().size(), status == 0 ? 0u : 1u) << startRow;
        EXPECT_EQ(source.firstRow, status == 0 ? "1" : "untouched") << startRow;
    }
}

TEST_F(DataSourceFactoryTest, FileMailAndTransactionActionsGetTheirExecutors) {
    ExecutorContext context;
    TFileQuerySpecification file;
    TEmailSpecification mail;
    TTransOpenSpecification begin;
    // The mail action makes its own source through the factory and must recognise it afterwards,
    // which is what lets a source be matched to its action.
    std::unique_ptr<IDataSource> mailSource = mail.CreateDataSource(&context);
    ASSERT_NE(mailSource, nullptr);
    EXPECT_EQ(typeid(*mailSource), typeid(TEmailDataSource));
    EXPECT_TRUE(mail.MatchesDataSource(mailSource.get(), &context));
    auto typeOf = [](const std::unique_ptr<IQueryGenerator>& generator) -> const std::type_info& {
        return generator ? typeid(*generator) : typeid(nullptr);
    };
    EXPECT_EQ(typeOf(file.CreateGenerator(&context, nullptr)), typeid(TFileQueryGenerator));
    EXPECT_EQ(typeOf(mail.CreateGenerator(&context, mailSource.get())), typeid(TEmailQueryGenerator));
    EXPECT_EQ(typeOf(begin.CreateGenerator(&context, nullptr)), typeid(TSQLTransactionGenerator));
    // Both need the request throughout: without one there is nothing to run.
    EXPECT_EQ(file.CreateGenerator(nullptr, nullptr), nullptr);
    // A valid mail source does not make up for the missing request, just as the file action above
    // accepts a null source but not a null request.
    EXPECT_EQ(mail.CreateGenerator(nullptr, mailSource.get()), nullptr);
}

}  // namespace
