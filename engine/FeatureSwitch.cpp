#include "engine/FeatureSwitch.h"

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"

namespace {
constexpr int32_t kFeatureDisabled = -401;
}  // namespace

bool FeatureSwitchedOff(TEngineRequestContext& request, const char* switchName, const char* unavailableText) {
    CText value;
    request.GetEngineServerState().GetVariableValue(&request, CText(switchName), CText("system"), value);
    const std::string text = TextString(value);
    if (text != "off" && text != "OFF") return false;
    request.ReportError(kFeatureDisabled, unavailableText);
    return true;
}
