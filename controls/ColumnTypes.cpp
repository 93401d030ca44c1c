/*
 * Sorts column type codes into the groups the grids ask about by looking them up in fixed lists of
 * four-character codes. A code found in no list belongs to no group.
 */
#include "controls/ColumnTypes.h"

#include "model/FourCC.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool IsOneOf(int32_t typeCode, std::initializer_list<uint32_t> codes) {
    // Type codes arrive signed while the lists are unsigned, hence the cast before comparing.
    return std::find(codes.begin(), codes.end(), uint32_t(typeCode)) != codes.end();
}

}  // namespace

bool IsNumericColumnType(int32_t typeCode) {
    return IsOneOf(typeCode, {FourCC("bool"), FourCC("deci"), FourCC("dobl"), FourCC("floa"), FourCC("long"),
                              FourCC("mone"), FourCC("rowi"), FourCC("shor")});
}

bool IsTextLikeColumnType(int32_t typeCode) {
    return IsOneOf(typeCode,
                   {FourCC("text"), FourCC("vcha"), FourCC("lcha"), FourCC("!CST"), FourCC("!VAR")});
}

bool IsSeparatorColumnType(int32_t typeCode) {
    return typeCode == int32_t(FourCC("!SEP"));
}
