// @ISDATE, @ISTIME, @ISTIMESTAMP and @ISNUM: "1" when a value is a date, a time, a timestamp or a number.

#include "datasources/calc/CalcEvaluator.h"
#include "engine/ComputeTagSupport.h"
#include "engine/DateRecognition.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

// On the format route a date needs only its date; a time or a timestamp needs its flags to fit.
bool IsDateValue(TRequestContext& context, const CText& value, DateKind kind) {
    DateTime record;
    switch (ReadDateValue(context, value, kind, record)) {
        case DateRoute::Format:
            return kind == DateKind::Date ? record.dateValid != 0 : FlagsFitKind(record, kind);
        case DateRoute::FreeForm:
            return FlagsFitKind(record, kind);
        case DateRoute::None:
            return false;
    }
    return false;
}

bool IsNumberValue(TRequestContext& context, const CText& value) {
    CText decimal, currency, thousands;
    context.GetDecimalChar(decimal);
    context.GetCurrencyChar(currency);
    context.GetThousandsChar(thousands);
    TCalcEvaluator evaluator(&context, decimal, currency, thousands);
    return evaluator.IsPlainNumber(value) != 0;
}

template <int kind>
bool ValueTestTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                  TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText value;
    ReadUnquoted(tag, "VALUE", 1, value, request, false);
    bool passes = false;
    if (!value.IsEmpty())
        passes = kind < 3 ? IsDateValue(request, value, static_cast<DateKind>(kind))
                          : IsNumberValue(request, value);
    output = passes ? "1" : "0";
    return true;
}

}  // namespace

void AddValueTestTagHandlers() {
    SetTagHandler("@ISDATE", EngineHandler<ValueTestTag<static_cast<int>(DateKind::Date)>>);
    SetTagHandler("@ISTIME", EngineHandler<ValueTestTag<static_cast<int>(DateKind::Time)>>);
    SetTagHandler("@ISTIMESTAMP", EngineHandler<ValueTestTag<static_cast<int>(DateKind::Timestamp)>>);
    SetTagHandler("@ISNUM", EngineHandler<ValueTestTag<3>>);
}
