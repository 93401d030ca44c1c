#pragma once

// An application file whose read waits at a gate the test opens, so that a read held off the UI thread can
// be told from one that holds the UI thread.

#include "ThreadWaits.h"
#include "model/DataFile.h"
#include "model/ModelStatus.h"

#include <atomic>
#include <memory>

// The gate a read waits at: before the file is opened or, after load, once the file's bytes are in.
struct ReadGate : Gate {
    bool afterLoad = false;
    std::atomic<bool> reached = false;
};

class GatedDataFile : public TDataFile {
  public:
    explicit GatedDataFile(std::shared_ptr<ReadGate> gate) : gate_(std::move(gate)) {}
    int16_t Open(const CText& path, int32_t mode) override {
        if (!gate_->afterLoad && !gate_->Pass()) return model_status::kFailed;
        const int16_t status = TDataFile::Open(path, mode);
        if (!gate_->afterLoad) return status;
        gate_->reached = true;
        return gate_->Pass() ? status : model_status::kFailed;
    }

  private:
    std::shared_ptr<ReadGate> gate_;
};
