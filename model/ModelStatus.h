#pragma once

#include <cstdint>

// Status codes of the application-file model; 0 is success.
namespace model_status {
inline constexpr int16_t kOk = 0;
inline constexpr int16_t kNoMatch = 1;  // search: no match in the current text
// A null argument or a failed read or write; also the end of the property walk.
inline constexpr int16_t kFailed = -1;
inline constexpr int16_t kUnknownProperty = -2;
inline constexpr int16_t kBadVersion = -5;
inline constexpr int16_t kNoFile = -6;
inline constexpr int16_t kRunOnlyRefused = -50;
// The file's bytes cannot be read whole: it ends early, or a map or item lies outside it or cannot be
// placed. Nothing of such a file is kept.
inline constexpr int16_t kDamagedFile = -503;
inline constexpr int16_t kCorruptStructure = -510;
inline constexpr int16_t kChildNotAllowed = -511;
inline constexpr int16_t kMalformedStructure = -512;
inline constexpr int16_t kBadBranchDestination = -513;
inline constexpr int16_t kBreakOutsideLoop = -514;
inline constexpr int16_t kElseWithoutIf = -515;
inline constexpr int16_t kNoRoot = -520;
inline constexpr int16_t kEmptyNode = -521;
inline constexpr int16_t kRootNotContainer = -522;
}  // namespace model_status
