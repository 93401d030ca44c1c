#include "model/runtime/CalcServices.h"

#include <atomic>

namespace {
std::atomic<ICalcServices*> installedServices{nullptr};
}

void SetCalcServices(ICalcServices* services) {
    installedServices.store(services);
}

ICalcServices* GetCalcServices() {
    return installedServices.load();
}
