#pragma once

class TEngineRequestContext;

// True when the administrator turned a feature off: its system variable is exactly "off" or "OFF" (other
// spellings leave the feature on). Reports -401 with what is missing, for example "<@DOCS> is not available".
bool FeatureSwitchedOff(TEngineRequestContext& request, const char* switchName, const char* unavailableText);
// The two steps of FeatureSwitchedOff: whether the switch is off, read without reporting; and the report.
bool FeatureSwitchReadsOff(TEngineRequestContext& request, const char* switchName);
void ReportFeatureSwitchedOff(TEngineRequestContext& request, const char* unavailableText);
