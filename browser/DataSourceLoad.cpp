#include "browser/DataSourceLoad.h"

CDataSourceLoad::CDataSourceLoad(std::unique_ptr<CDataSourceInfo> access, bool opened, const QString& name,
                                 Choice choice, Ended ended)
    : access_(std::move(access)), name_(name), choice_(choice), ended_(std::move(ended)) {
    outcome_.connected = opened;
    RunOnWorker(
        [this] {
            if (!outcome_.connected) outcome_.connected = access_->Open() == 0;
            if (!outcome_.connected || IsStopped()) return;
            outcome_.tables = std::make_unique<TableList>(access_->ListAllTables());
        },
        &CDataSourceLoad::OnTablesListed);
}

CDataSourceLoad::~CDataSourceLoad() {
    Stop();
    if (worker_.joinable()) worker_.join();
    if (outcome_.connected && !closed_) access_->Close();
}

void CDataSourceLoad::RunOnWorker(std::function<void()> work, void (CDataSourceLoad::*step)()) {
    worker_ = std::thread([this, work = std::move(work), step] {
        work();
        QMetaObject::invokeMethod(
            &receiver_,
            [this, step] {
                worker_.join();
                (this->*step)();
            },
            Qt::QueuedConnection);
    });
}

// The choice may run the Select Tables dialog, so it stays on the UI thread.
void CDataSourceLoad::OnTablesListed() {
    if (!outcome_.connected) {
        ended_(*this);
        return;
    }
    if (outcome_.tables && !IsStopped()) {
        outcome_.tables = choice_ == Choice::kNarrow
                              ? access_->NarrowTables(name_, std::move(outcome_.tables))
                              : access_->ChooseFrom(std::move(outcome_.tables));
    }
    RunOnWorker(
        [this] {
            if (outcome_.tables && !IsStopped()) {
                const int16_t loaded = access_->LoadColumnsOfTables(outcome_.tables.get());
                // A load to show keeps the columns it could read; an explicit choice wants them all.
                outcome_.status = choice_ == Choice::kChoose ? loaded : 0;
            }
            access_->Close();
            closed_ = true;
        },
        &CDataSourceLoad::OnColumnsLoaded);
}

void CDataSourceLoad::OnColumnsLoaded() {
    if (IsStopped()) outcome_.status = -1;
    ended_(*this);
}
