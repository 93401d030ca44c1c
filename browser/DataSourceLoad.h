#pragma once

#include "browser/DataSourceInfo.h"
#include "platform/BackgroundWork.h"

#include <functional>
#include <memory>

// The catalog load of one data source of the pane, off the UI thread: connecting (unless the login dialog
// did) and listing the tables run on a worker, the choice of tables on the UI thread, then the columns and
// closing on a worker again. Its end reaches the pane on the UI thread, unless it was stopped. Destroying
// the load never waits: a worker still running closes the connection on its own, as a job the program
// waits for when it ends.
class CDataSourceLoad {
  public:
    enum class Choice {
        kNarrow,  // as LoadTables: the Select Tables dialog above the user's limit, else the remembered
                  // choice
        kChoose,  // as ChooseTables: always the Select Tables dialog
    };
    struct Outcome {
        bool connected = false;
        bool closed = false;
        // 0 with the tables; -1 when the choice was cancelled, the load failed or was stopped.
        int16_t status = -1;
        std::unique_ptr<TableList> tables;
    };
    // Called on the UI thread once the load has ended; the load may be destroyed in it.
    using Ended = std::function<void(CDataSourceLoad& load)>;
    // Called on the UI thread once a stopped load's worker has let go of the connection.
    using Released = std::function<void()>;

    // Starts at once.
    CDataSourceLoad(std::shared_ptr<CDataSourceInfo> access, bool opened, const QString& name, Choice choice,
                    Ended ended);
    ~CDataSourceLoad();
    CDataSourceLoad(const CDataSourceLoad&) = delete;
    CDataSourceLoad& operator=(const CDataSourceLoad&) = delete;

    // Holds before the next step and ends the one under way as soon as the data source lets it; released
    // runs instead of the ended step once the connection is closed.
    void Stop(Released released);
    bool IsStopped() const { return stopped_; }
    Choice GetChoice() const { return choice_; }
    Outcome& Result() { return *outcome_; }

  private:
    void OnTablesListed();
    void OnColumnsLoaded();

    std::shared_ptr<CDataSourceInfo> access_;
    QString name_;
    Choice choice_;
    Ended ended_;
    Released released_;
    bool stopped_ = false;
    std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
    CBackgroundWork work_;
};
