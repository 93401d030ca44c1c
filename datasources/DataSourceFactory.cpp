/*
 * Builds the data sources and the query generators that work on them, and hands each to the caller
 * as a unique_ptr to its interface, so callers need not know the concrete classes. Data sources
 * come from a kind code or from a method of their own where they need other arguments; generators
 * are built from a request context, a specification and a data source made earlier. A null result
 * means that the kind is not handled here or that a required argument was null; nothing is
 * reported, so the caller has to test for it. The factory keeps no state between calls and calls
 * neither Connect nor any statement method.
 */
#include "datasources/DataSourceFactory.h"

#include "datasources/dal/DALDataSource.h"
#include "datasources/dll/NTDataSource.h"
#include "datasources/dll/NTQueryGenerator.h"
#include "datasources/executors/EmailDataSource.h"
#include "datasources/executors/EmailQueryGenerator.h"
#include "datasources/executors/FileQueryGenerator.h"
#include "datasources/executors/TransactionGenerator.h"

#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/DialectSelectGenerators.h"
#include "datasources/java/JavaDataSource.h"
#include "datasources/java/JavaQueryGenerator.h"
#include "datasources/oci/OCIDataSource.h"
#include "datasources/odbc/ODBCDataSource.h"
#include "model/FourCC.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"

namespace {

// The executors work on the data sources of this layer; any other stands for none.
TDataSource* Own(IDataSource* dataSource) {
    // The cast checks the type at run time: a null pointer, or an object not derived from
    // TDataSource, gives null instead of a wrongly typed pointer. The creators below pass that
    // null on to the generator without refusing, so a non-null generator does not prove that the
    // data source was accepted.
    return dynamic_cast<TDataSource*>(dataSource);
}

// TDataSource takes its name and database as pointers that may be null, so an empty text is passed
// as null, not as a zero-length string. The pointer is borrowed from the text and must not outlive
// it.
const char* TextOrNull(const CText& text) {
    return text.IsEmpty() ? nullptr : text.GetText();
}

}  // namespace

// Only the kinds that need no more than a host and a database are chosen by code here. The code is
// four characters long, so the blank in "oci " is part of it and "oci" without it would not match.
std::unique_ptr<IDataSource> TDataSourceFactory::CreateDataSource(uint32_t kind, TRequestContext* context,
                                                                  const CText& host, const CText& database) {
    if (kind == FourCC("oci "))
        return std::make_unique<TOCIDataSource>(context, TextOrNull(host), TextOrNull(database));
    // Any other kind gives null, even "dal ", which CreateSelectGenerator does know: that data
    // source needs logins and comes from CreateDalDataSource.
    if (kind != FourCC("odbc")) return nullptr;
    return std::make_unique<TODBCDataSource>(context, TextOrNull(host), TextOrNull(database));
}

std::unique_ptr<IDataSource> TDataSourceFactory::CreateDalDataSource(TRequestContext* context,
                                                                     const CText& host, const CText& database,
                                                                     const CText& dbms, const CText& dbmsUser,
                                                                     const CText& dbmsPassword,
                                                                     const CText& databaseUser,
                                                                     const CText& databasePassword) {
    // Kept as the concrete type until the return, because the two setters are called through it.
    // The database goes in twice: to the constructor as a pointer or null, and to SetDatabase as a
    // text together with its login.
    auto source = std::make_unique<TDALDataSource>(context, TextOrNull(host), TextOrNull(database));
    source->SetDbms(dbms, dbmsUser, dbmsPassword);
    source->SetDatabase(databaseUser, databasePassword, database);
    return source;
}

std::unique_ptr<IDataSource> TDataSourceFactory::CreateEmailDataSource(TRequestContext* context,
                                                                       const CText& name,
                                                                       const CText& database) {
    return std::make_unique<TEmailDataSource>(context, TextOrNull(name), TextOrNull(database));
}

// The kind alone picks the generator class; it is not compared with the data source passed in, so
// the caller has to keep the two in step.
std::unique_ptr<IQueryGenerator> TDataSourceFactory::CreateSelectGenerator(
    uint32_t kind, TRequestContext* context, TSearchSpecification* specification, IDataSource* dataSource) {
    if (specification == nullptr) return nullptr;
    switch (kind) {
        case FourCC("odbc"):
            return std::make_unique<TODBCSelectGenerator>(context, specification, Own(dataSource));
        case FourCC("oci "):
            return std::make_unique<TOCISelectGenerator>(context, specification, Own(dataSource));
        case FourCC("dal "):
            return std::make_unique<TDALSelectGenerator>(context, specification, Own(dataSource));
        // Unlike CreateDataSource, an unknown kind is no failure here: it gets the general SQL
        // generator.
        default:
            return std::make_unique<TSQLSelectGenerator>(context, specification, Own(dataSource));
    }
}

// Takes no kind, as do the update, delete and custom creators below: one generator class serves
// whatever data source is passed.
std::unique_ptr<IQueryGenerator> TDataSourceFactory::CreateInsertGenerator(
    TRequestContext* context, TInsertSpecification* specification, IDataSource* dataSource) {
    if (specification == nullptr) return nullptr;
    return std::make_unique<TSQLInsertGenerator>(context, specification, Own(dataSource));
}

std::unique_ptr<IQueryGenerator> TDataSourceFactory::CreateUpdateGenerator(
    TRequestContext* context, TUpdateSpecification* specification, IDataSource* dataSource) {
    if (specification == nullptr) return nullptr;
    return std::make_unique<TSQLUpdateGenerator>(context, specification, Own(dataSource));
}

std::unique_ptr<IQueryGenerator> TDataSourceFactory::CreateDeleteGenerator(
    TRequestContext* context, TDeleteSpecification* specification, IDataSource* dataSource) {
    if (specification == nullptr) return nullptr;
    return std::make_unique<TSQLDeleteGenerator>(context, specification, Own(dataSource));
}

std::unique_ptr<IQueryGenerator> TDataSourceFactory::CreateCustomGenerator(
    TRequestContext* context, TCustomSpecification* specification, IDataSource* dataSource) {
    if (specification == nullptr) return nullptr;
    return std::make_unique<TSQLCustomGenerator>(context, specification, Own(dataSource));
}

std::unique_ptr<IQueryGenerator> TDataSourceFactory::CreateTransactionGenerator(
    TRequestContext* context, TQuerySpecification* specification, IDataSource* dataSource, int32_t commit) {
    if (specification == nullptr) return nullptr;
    auto generator = std::make_unique<TSQLTransactionGenerator>(context, specification, Own(dataSource));
    // Reduces the number to a plain 0 or 1: 2 and -1 both become 1, and only 0 stays 0.
    generator->SetCommit(commit != 0 ? 1 : 0);
    return generator;
}

std::unique_ptr<IQueryGenerator> TDataSourceFactory::CreateEmailGenerator(TRequestContext* context,
                                                                          TEmailSpecification* specification,
                                                                          IDataSource* dataSource) {
    // The Mail executor works on the request throughout.
    if (specification == nullptr || context == nullptr) return nullptr;
    return std::make_unique<TEmailQueryGenerator>(context, specification, Own(dataSource));
}

std::unique_ptr<IQueryGenerator> TDataSourceFactory::CreateFileGenerator(
    TRequestContext* context, TFileQuerySpecification* specification, IDataSource* dataSource) {
    // The File executor works on the request throughout.
    if (specification == nullptr || context == nullptr) return nullptr;
    return std::make_unique<TFileQueryGenerator>(context, specification, Own(dataSource));
}

std::unique_ptr<IDataSource> TDataSourceFactory::CreateDllDataSource(TRequestContext* context,
                                                                     const CText& path,
                                                                     int32_t yieldThreshold) {
    auto library = std::make_unique<TNTDataSource>(context, TextOrNull(path));
    // A negative threshold means "not given" and leaves the data source with the value it was
    // built with. Zero is a real setting: -1 skips the call, 0 is passed on.
    if (yieldThreshold >= 0) library->SetYieldThreshold(yieldThreshold);
    return library;
}

std::unique_ptr<IQueryGenerator> TDataSourceFactory::CreateDllGenerator(TRequestContext* context,
                                                                        TNTQuerySpecification* specification,
                                                                        IDataSource* dataSource) {
    if (specification == nullptr) return nullptr;
    return std::make_unique<TNTQueryGenerator>(context, specification, Own(dataSource));
}

std::unique_ptr<IDataSource> TDataSourceFactory::CreateJavaDataSource(TRequestContext* context) {
    // There is no name or database to give, so both are null, which the base constructor allows.
    return std::make_unique<TJavaDataSource>(context, nullptr, nullptr);
}

std::unique_ptr<IQueryGenerator> TDataSourceFactory::CreateJavaGenerator(
    TRequestContext* context, TJavaQuerySpecification* specification, IDataSource* dataSource) {
    // The Java executor works on the request throughout.
    if (specification == nullptr || context == nullptr) return nullptr;
    return std::make_unique<TJavaQueryGenerator>(context, specification, Own(dataSource));
}
