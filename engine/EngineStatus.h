/*
 * Gives the engine's code shared names for the status numbers it passes around and reports as
 * errors, all as int16_t so that they fit status parameters such as the one of RecordAssignment.
 * The constants are inline, so any number of source files can include them without duplicate
 * definitions.
 */
#pragma once

#include <cstdint>

// Statuses and error numbers of the engine (numbers of the error catalogue).
namespace engine_status {
// Zero is the one success value and the failures are negative, so a test such as status != 0
// catches them all. The numbers have gaps (-615 is followed by -617), so they cannot serve as
// indexes into a table.
inline constexpr int16_t kOk = 0;
inline constexpr int16_t kNoMemory = -1;
inline constexpr int16_t kNotFound = -2;
inline constexpr int16_t kInvalidValue = -8;
inline constexpr int16_t kInvalidKey = -9;
inline constexpr int16_t kInvalidName = -10;
inline constexpr int16_t kInvalidArrayName = -11;
inline constexpr int16_t kMissingRowsLoop = -12;
inline constexpr int16_t kScriptTimeout = -15;
inline constexpr int16_t kNestingTooDeep = -20;
inline constexpr int16_t kLoopTimeout = -21;
inline constexpr int16_t kConfigurationNotWritten = -116;
inline constexpr int16_t kNotConfigurationName = -601;
inline constexpr int16_t kNoDomainKey = -602;
inline constexpr int16_t kSubscriptOutOfRange = -603;
inline constexpr int16_t kValueRefused = -604;
inline constexpr int16_t kSubscriptOnScalar = -605;
inline constexpr int16_t kWrongPassword = -606;
inline constexpr int16_t kPasswordUnreadable = -607;
inline constexpr int16_t kSystemScopePurge = -608;
inline constexpr int16_t kConfigurationInCookie = -609;
inline constexpr int16_t kArrayShapesDiffer = -610;
inline constexpr int16_t kArrayDimensions = -611;
inline constexpr int16_t kArrayValueMismatch = -612;
inline constexpr int16_t kArrayDelimitersClash = -613;
inline constexpr int16_t kArrayExpected = -614;
inline constexpr int16_t kArrayColumnsDiffer = -615;
inline constexpr int16_t kNoValueToAdd = -617;
inline constexpr int16_t kColsUnparsable = -618;
inline constexpr int16_t kFilterColumnName = -619;
}  // namespace engine_status
