/*
 * Runs a catalog load as two worker jobs with a UI-thread step between them: connect and list,
 * choose the tables, then read columns and close. The worker lambdas hold shared pointers to the
 * access and the outcome rather than to the load, so they can finish after it is destroyed.
 */
#include "browser/DataSourceLoad.h"

CDataSourceLoad::CDataSourceLoad(std::shared_ptr<CDataSourceInfo> access, bool opened, const QString& name,
                                 Choice choice, Ended ended)
    : access_(std::move(access)), name_(name), choice_(choice), ended_(std::move(ended)) {
    outcome_->connected = opened;
    work_.Start(
        [access = access_, outcome = outcome_](CStopFlag& stop) {
            if (!outcome->connected) stop.Run([&] { outcome->connected = access->Open() == 0; });
            if (!outcome->connected) return;
            stop.Run([&] { outcome->tables = std::make_unique<TableList>(access->ListAllTables()); },
                     [access] { access->Stop(); });
        },
        [this] { OnTablesListed(); });
}

CDataSourceLoad::~CDataSourceLoad() {
    // The closed flag keeps a load whose second job has already run from closing the connection
    // twice.
    work_.Abandon([access = access_, outcome = outcome_] {
        if (outcome->connected && !outcome->closed) access->Close();
    });
}

void CDataSourceLoad::Stop(Released released) {
    stopped_ = true;
    released_ = std::move(released);
    work_.Stop();
}

// The choice may run the Select Tables dialog, so it stays on the UI thread.
void CDataSourceLoad::OnTablesListed() {
    // Nothing was opened, so there is nothing to close, and the status stays at its initial -1.
    if (!outcome_->connected) return OnColumnsLoaded();
    if (outcome_->tables && !stopped_) {
        outcome_->tables = choice_ == Choice::kNarrow
                               ? access_->NarrowTables(name_, std::move(outcome_->tables))
                               : access_->ChooseFrom(std::move(outcome_->tables));
    }
    const bool allColumns = choice_ == Choice::kChoose;
    // Read after the choice, since Stop may have come while its dialog ran. The job starts even
    // with nothing to load, because it also closes the connection.
    const bool load = !stopped_;
    work_.Start(
        [access = access_, outcome = outcome_, allColumns, load](CStopFlag& stop) {
            if (load && outcome->tables) {
                stop.Run(
                    [&] {
                        const int16_t loaded = access->LoadColumnsOfTables(outcome->tables.get());
                        // A load to show keeps the columns it could read; an explicit choice wants them all.
                        outcome->status = allColumns ? loaded : 0;
                    },
                    [access] { access->Stop(); });
            }
            access->Close();
            outcome->closed = true;
        },
        [this] { OnColumnsLoaded(); });
}

void CDataSourceLoad::OnColumnsLoaded() {
    // The callback may destroy this load, so no member is touched after it.
    if (!stopped_) return ended_(*this);
    outcome_->status = -1;
    if (released_) released_();
}
