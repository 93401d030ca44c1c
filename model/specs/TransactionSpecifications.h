#pragma once

#include <cstdint>

#include "model/specs/SourceSpecification.h"

// The Begin Transaction action: opens a transaction on its data source with an isolation level.
class TTransOpenSpecification : public TSourceSpecification {
  public:
    // Isolation levels.
    static constexpr int32_t kReadWriteExclusive = 2;
    static constexpr int32_t kReadUncommitted = 1;

    TTransOpenSpecification();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    // A data source made for the action is given the transaction settings.
    std::unique_ptr<IDataSource> CreateDataSource(TRequestContext* context) override;
    // An open data source that fits the action and is connected starts the transaction.
    bool MatchesDataSource(IDataSource* dataSource, TRequestContext* context) override;
    std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                     IDataSource* dataSource) override;
    void GetLabel(CText& label, CText& detail) const override;

    void SetIsolationLevel(int32_t level) { isolationLevel_ = level; }
    void SetRollbackOnError(int32_t flag) { rollbackOnError_ = flag; }
    int32_t GetIsolationLevel() const { return isolationLevel_; }
    uint8_t GetRollbackOnError() const { return static_cast<uint8_t>(rollbackOnError_); }

  private:
    int32_t isolationLevel_ = kReadWriteExclusive;
    int32_t rollbackOnError_ = 1;
};

// The End Transaction action: ends the request's open transaction with a commit or a rollback.
class TTransCloseSpecification : public TSourceSpecification {
  public:
    // End actions.
    static constexpr int32_t kCommit = 1;
    static constexpr int32_t kRollback = 2;

    TTransCloseSpecification();

    TQuerySpecification* Clone(TQuerySpecification* target) const override;
    bool IsEqual(const TQuerySpecification& other) const override;
    int16_t ReadItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) override;
    int16_t WriteItems(TDiskFile* file, uint32_t& position, CSectionMap* map) const override;
    // The executor works on the data source of the request's transaction, not on its own.
    std::unique_ptr<IQueryGenerator> CreateGenerator(TRequestContext* context,
                                                     IDataSource* dataSource) override;
    void GetLabel(CText& label, CText& detail) const override;

    bool IsCommit() const { return endAction_ == kCommit; }
    void SetEndAction(int32_t action) { endAction_ = action; }

  private:
    int32_t endAction_ = kCommit;
};
