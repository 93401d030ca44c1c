/*
 * Turns a request for a data source or a statement generator into an object behind the IDataSource
 * or IQueryGenerator interface, so that callers depend on IDataSourceServices alone. A data source
 * comes first, since each generator method takes the IDataSource its statement is for, along with
 * the request's context and a specification. Results come back as unique_ptr and belong to the
 * caller, while contexts, specifications and data sources go in as raw pointers whose ownership
 * does not pass. The class declares no data members, so what a call needs arrives in its
 * arguments.
 */
#pragma once
// The data sources and executors the model asks for: ODBC, Oracle, mail, DLL and Java data sources, the SELECT
// generator of each dialect, the Insert, Update, Delete and Direct DBMS generators and the File, transaction,
// Mail, DLL and Java executors. Kinds and executors that are not built answer null. The program hands one to
// SetDataSourceServices at start-up.

#include "model/runtime/DataSourceServices.h"

// Each method overrides one of IDataSourceServices, so a signature changes in both places or the
// build stops at override. A null answer is a normal result, and callers have to test for it
// before use.
class TDataSourceFactory : public IDataSourceServices {
  public:
    std::unique_ptr<IDataSource> CreateDataSource(uint32_t kind, TRequestContext* context, const CText& host,
                                                  const CText& database) override;
    // Takes two sets of credentials, one for the DBMS and one for the database. All of them are
    // CText, so two arguments given in the wrong order still compile.
    std::unique_ptr<IDataSource> CreateDalDataSource(TRequestContext* context, const CText& host,
                                                     const CText& database, const CText& dbms,
                                                     const CText& dbmsUser, const CText& dbmsPassword,
                                                     const CText& databaseUser,
                                                     const CText& databasePassword) override;
    std::unique_ptr<IDataSource> CreateEmailDataSource(TRequestContext* context, const CText& name,
                                                       const CText& database) override;
    // The one generator method with a kind, because the SELECT text differs by dialect. Nothing in
    // the signature ties kind to dataSource, so the caller has to pass a pair that belongs
    // together.
    std::unique_ptr<IQueryGenerator> CreateSelectGenerator(uint32_t kind, TRequestContext* context,
                                                           TSearchSpecification* specification,
                                                           IDataSource* dataSource) override;
    std::unique_ptr<IQueryGenerator> CreateInsertGenerator(TRequestContext* context,
                                                           TInsertSpecification* specification,
                                                           IDataSource* dataSource) override;
    std::unique_ptr<IQueryGenerator> CreateUpdateGenerator(TRequestContext* context,
                                                           TUpdateSpecification* specification,
                                                           IDataSource* dataSource) override;
    std::unique_ptr<IQueryGenerator> CreateDeleteGenerator(TRequestContext* context,
                                                           TDeleteSpecification* specification,
                                                           IDataSource* dataSource) override;
    std::unique_ptr<IQueryGenerator> CreateCustomGenerator(TRequestContext* context,
                                                           TCustomSpecification* specification,
                                                           IDataSource* dataSource) override;
    // Works from the general TQuerySpecification, where the other generators take a specification
    // of their own type, and learns from commit how the transaction is to end.
    std::unique_ptr<IQueryGenerator> CreateTransactionGenerator(TRequestContext* context,
                                                                TQuerySpecification* specification,
                                                                IDataSource* dataSource,
                                                                int32_t commit) override;
    std::unique_ptr<IQueryGenerator> CreateEmailGenerator(TRequestContext* context,
                                                          TEmailSpecification* specification,
                                                          IDataSource* dataSource) override;
    std::unique_ptr<IQueryGenerator> CreateFileGenerator(TRequestContext* context,
                                                         TFileQuerySpecification* specification,
                                                         IDataSource* dataSource) override;
    // Identified by a path, with no host or database.
    std::unique_ptr<IDataSource> CreateDllDataSource(TRequestContext* context, const CText& path,
                                                     int32_t yieldThreshold) override;
    std::unique_ptr<IQueryGenerator> CreateDllGenerator(TRequestContext* context,
                                                        TNTQuerySpecification* specification,
                                                        IDataSource* dataSource) override;
    std::unique_ptr<IDataSource> CreateJavaDataSource(TRequestContext* context) override;
    std::unique_ptr<IQueryGenerator> CreateJavaGenerator(TRequestContext* context,
                                                         TJavaQuerySpecification* specification,
                                                         IDataSource* dataSource) override;
};
