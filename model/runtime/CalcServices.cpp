/*
 * Holds the installed CALC services in one atomic pointer, which does not own the object.
 */
#include "model/runtime/CalcServices.h"

#include <atomic>

namespace {
std::atomic<ICalcServices*> installedCalcServices{nullptr};
}

void SetCalcServices(ICalcServices* services) {
    installedCalcServices.store(services);
}

ICalcServices* GetCalcServices() {
    return installedCalcServices.load();
}
