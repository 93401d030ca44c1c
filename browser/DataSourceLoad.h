#pragma once

#include "browser/DataSourceInfo.h"

#include <QObject>
#include <functional>
#include <memory>
#include <thread>

// The catalog load of one data source of the pane, off the UI thread: connecting (unless the login dialog
// did) and listing the tables run on a worker, the choice of tables on the UI thread, then the columns and
// closing on a worker again. Its end reaches the pane on the UI thread, after a Stop too, so that the pane
// can let go of it.
class CDataSourceLoad {
  public:
    enum class Choice {
        kNarrow,  // as LoadTables: the Select Tables dialog above the user's limit, else the remembered
                  // choice
        kChoose,  // as ChooseTables: always the Select Tables dialog
    };
    struct Outcome {
        bool connected = false;
        // 0 with the tables; -1 when the choice was cancelled, the load failed or was stopped.
        int16_t status = -1;
        std::unique_ptr<TableList> tables;
    };
    // Called on the UI thread once the load has ended; it must not destroy the load before it returns.
    using Ended = std::function<void(CDataSourceLoad& load)>;

    // Starts at once.
    CDataSourceLoad(std::unique_ptr<CDataSourceInfo> access, bool opened, const QString& name, Choice choice,
                    Ended ended);
    // Stops the load and waits for the worker.
    ~CDataSourceLoad();
    CDataSourceLoad(const CDataSourceLoad&) = delete;
    CDataSourceLoad& operator=(const CDataSourceLoad&) = delete;

    void Stop() { access_->Stop(); }
    bool IsStopped() const { return access_->IsStopped(); }
    Choice GetChoice() const { return choice_; }
    Outcome& Result() { return outcome_; }

  private:
    // Runs work on a new worker; then step on the UI thread.
    void RunOnWorker(std::function<void()> work, void (CDataSourceLoad::*step)());
    void OnTablesListed();
    void OnColumnsLoaded();

    std::unique_ptr<CDataSourceInfo> access_;
    QString name_;
    Choice choice_;
    Ended ended_;
    Outcome outcome_;
    bool closed_ = false;
    std::thread worker_;
    // Receives the steps posted by the worker; they are dropped with it.
    QObject receiver_;
};
