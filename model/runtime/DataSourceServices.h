#pragma once

#include <cstdint>
#include <memory>

#include "model/runtime/DataSourceInterface.h"
#include "model/runtime/QueryGenerator.h"

class CText;
class TCustomSpecification;
class TDeleteSpecification;
class TEmailSpecification;
class TFileQuerySpecification;
class TInsertSpecification;
class TJavaQuerySpecification;
class TNTQuerySpecification;
class TQuerySpecification;
class TRequestContext;
class TSearchSpecification;
class TUpdateSpecification;

// What the model needs of the data sources and executors: it cannot make their objects itself, since they
// live in a layer above it. The program hands one implementation over at
// start-up with SetDataSourceServices; tests hand over their own.
class IDataSourceServices {
  public:
    virtual ~IDataSourceServices() = default;

    // A new data source of kind 'odbc' or 'oci ' for host and database; null for any other kind.
    virtual std::unique_ptr<IDataSource> CreateDataSource(uint32_t kind, TRequestContext* context,
                                                          const CText& host, const CText& database) = 0;
    // A new DAL data source for host and database with its DBMS and database logins.
    virtual std::unique_ptr<IDataSource> CreateDalDataSource(TRequestContext* context, const CText& host,
                                                             const CText& database, const CText& dbms,
                                                             const CText& dbmsUser, const CText& dbmsPassword,
                                                             const CText& databaseUser,
                                                             const CText& databasePassword) = 0;
    // The Mail action's data source.
    virtual std::unique_ptr<IDataSource> CreateEmailDataSource(TRequestContext* context, const CText& name,
                                                               const CText& database) = 0;

    // Executors. None owns the specification or the data source.
    virtual std::unique_ptr<IQueryGenerator> CreateSelectGenerator(uint32_t kind, TRequestContext* context,
                                                                   TSearchSpecification* specification,
                                                                   IDataSource* dataSource) = 0;
    virtual std::unique_ptr<IQueryGenerator> CreateInsertGenerator(TRequestContext* context,
                                                                   TInsertSpecification* specification,
                                                                   IDataSource* dataSource) = 0;
    virtual std::unique_ptr<IQueryGenerator> CreateUpdateGenerator(TRequestContext* context,
                                                                   TUpdateSpecification* specification,
                                                                   IDataSource* dataSource) = 0;
    virtual std::unique_ptr<IQueryGenerator> CreateDeleteGenerator(TRequestContext* context,
                                                                   TDeleteSpecification* specification,
                                                                   IDataSource* dataSource) = 0;
    virtual std::unique_ptr<IQueryGenerator> CreateCustomGenerator(TRequestContext* context,
                                                                   TCustomSpecification* specification,
                                                                   IDataSource* dataSource) = 0;
    // The begin and end transaction executor; commit 1 ends the transaction with commit, 0 with rollback.
    virtual std::unique_ptr<IQueryGenerator> CreateTransactionGenerator(TRequestContext* context,
                                                                        TQuerySpecification* specification,
                                                                        IDataSource* dataSource,
                                                                        int32_t commit) = 0;
    virtual std::unique_ptr<IQueryGenerator> CreateEmailGenerator(TRequestContext* context,
                                                                  TEmailSpecification* specification,
                                                                  IDataSource* dataSource) = 0;
    virtual std::unique_ptr<IQueryGenerator> CreateFileGenerator(TRequestContext* context,
                                                                 TFileQuerySpecification* specification,
                                                                 IDataSource* dataSource) = 0;

    // The External actions' back ends: null from an implementation that has none.
    // A DLL action's data source over the library at path (kind 'aevt', named by the path); a negative
    // yield threshold keeps the data source's own.
    virtual std::unique_ptr<IDataSource> CreateDllDataSource(TRequestContext* context, const CText& path,
                                                             int32_t yieldThreshold);
    virtual std::unique_ptr<IQueryGenerator> CreateDllGenerator(TRequestContext* context,
                                                                TNTQuerySpecification* specification,
                                                                IDataSource* dataSource);
    // A Java action's data source (kind 'java'), which connects to the Java server each execution.
    virtual std::unique_ptr<IDataSource> CreateJavaDataSource(TRequestContext* context);
    virtual std::unique_ptr<IQueryGenerator> CreateJavaGenerator(TRequestContext* context,
                                                                 TJavaQuerySpecification* specification,
                                                                 IDataSource* dataSource);
};

// The process-wide services; null until the program (or a test) hands them over.
void SetDataSourceServices(IDataSourceServices* services);
IDataSourceServices* GetDataSourceServices();
