/*
 * Translates operators between display text and stored four-character code by searching one table
 * in order. Text that matches no entry comes back unchanged in both directions, so free text
 * passes through.
 */
#include "controls/OperatorNames.h"

#include "controls/resources/ControlIds.h"

namespace {

// Pairs a string-table id with its code; the display text is loaded at each comparison, not kept
// here.
struct Operator {
    ResourceId nameId;
    const char* code;
};

// Search order of OperatorCodeFromName.
constexpr Operator kOperatorNames[] = {
    {ControlIds::IDS_OPERATOR_EQUAL, "iseq"},         {ControlIds::IDS_OPERATOR_NOT_EQUAL, "isnt"},
    {ControlIds::IDS_OPERATOR_LESS, "lthn"},          {ControlIds::IDS_OPERATOR_GREATER, "gthn"},
    {ControlIds::IDS_OPERATOR_LESS_EQUAL, "lteq"},    {ControlIds::IDS_OPERATOR_GREATER_EQUAL, "gteq"},
    {ControlIds::IDS_OPERATOR_CONTAINS, "cont"},      {ControlIds::IDS_OPERATOR_BEGINS_WITH, "swth"},
    {ControlIds::IDS_OPERATOR_ENDS_WITH, "ewth"},     {ControlIds::IDS_OPERATOR_IS_IN, "isin"},
    {ControlIds::IDS_OPERATOR_IS_NULL, "inul"},       {ControlIds::IDS_OPERATOR_IS_NOT_NULL, "nnul"},
    {ControlIds::IDS_OPERATOR_IS_EMPTY, "iemp"},      {ControlIds::IDS_OPERATOR_IS_NOT_EMPTY, "nemp"},
};

}  // namespace

QString OperatorCodeFromName(const QString& name) {
    for (const Operator& each : kOperatorNames) {
        if (LoadResourceString(each.nameId) == name) return QString::fromLatin1(each.code);
    }
    return name;
}

QString OperatorNameFromCode(const QString& code) {
    // Too short to hold a code.
    if (code.size() < 4) return code;
    // Anything after the code is ignored and lost in the result: "iseqabc" gives just the display
    // text of "iseq".
    const QString head = code.left(4);
    for (const Operator& each : kOperatorNames) {
        if (head == QLatin1String(each.code)) return LoadResourceString(each.nameId);
    }
    return code;
}
