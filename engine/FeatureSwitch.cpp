/*
 * Reads a feature's switch from the server state's system scope and, when it is off, records an
 * error in the request. Reading and reporting are separate steps, so a caller can test the switch
 * without leaving an error behind.
 */
#include "engine/FeatureSwitch.h"

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"

namespace {
constexpr int32_t kFeatureDisabled = -401;
}  // namespace

bool FeatureSwitchedOff(TEngineRequestContext& request, const char* switchName, const char* unavailableText) {
    if (!FeatureSwitchReadsOff(request, switchName)) return false;
    ReportFeatureSwitchedOff(request, unavailableText);
    return true;
}

bool FeatureSwitchReadsOff(TEngineRequestContext& request, const char* switchName) {
    CText value;
    request.GetEngineServerState().GetVariableValue(&request, CText(switchName), CText("system"), value);
    const std::string text = TextString(value);
    // An empty value matches neither spelling and so leaves the feature on.
    return text == "off" || text == "OFF";
}

void ReportFeatureSwitchedOff(TEngineRequestContext& request, const char* unavailableText) {
    request.ReportError(kFeatureDisabled, unavailableText);
}
