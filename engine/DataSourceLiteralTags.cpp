// @DBMS, @DSTYPE, @DSDATE, @DSTIME, @DSTIMESTAMP and @DSNUM: SQL that fits the current data source. They
// run in the row prepass too, passing it on, so row tags inside their values stay for each row.

#include "datasources/DataSource.h"
#include "datasources/calc/CalcEvaluator.h"
#include "engine/DateRecognition.h"
#include "engine/EngineText.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

template <void (TDataSource::*name)(CText&)>
bool NameTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
             TEngineRequestContext& request) {
    output.Clear();
    if (TDataSource* source = request.GetCurrentDataSource()) (source->*name)(output);
    return true;
}

// Expanded with the caller's prepass, then unquoted again: quotes a nested tag produced go too.
void ExpandThenUnquote(CText& text, uint8_t rowPrepass, TRequestContext& context) {
    context.ExpandMetaTags(text, -1, rowPrepass, 0, 0, 0);
    text.StripQuotes();
}

struct LiteralFamily {
    const char* attribute;
    DateKind kind;
    void (TDataSource::*convert)(CText& value, const CText& format);
};

constexpr LiteralFamily kDateLiteral{"DATE", DateKind::Date, &TDataSource::MakeDateLiteral};
constexpr LiteralFamily kTimeLiteral{"TIME", DateKind::Time, &TDataSource::MakeTimeLiteral};
constexpr LiteralFamily kTimestampLiteral{"TS", DateKind::Timestamp, &TDataSource::MakeTimestampLiteral};

template <const LiteralFamily& family>
bool DateLiteralTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                    TEngineRequestContext& request) {
    output.Clear();
    tag.GetAttribute(family.attribute, 1, output);
    TDataSource* source = request.GetCurrentDataSource();
    if (source == nullptr) return true;
    CText format;
    tag.GetAttribute("INFORMAT", 2, format);
    ExpandThenUnquote(output, rowPrepass, request);
    ExpandThenUnquote(format, rowPrepass, request);
    if (format.IsEmpty()) format = RequestDateFormat(request, family.kind);
    (source->*family.convert)(output, format);
    return true;
}

bool NumberLiteralTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                      TEngineRequestContext& request) {
    output.Clear();
    tag.GetAttribute("NUM", 1, output);
    ExpandThenUnquote(output, rowPrepass, request);
    CText decimal, currency, thousands, databaseDecimal;
    request.GetDecimalChar(decimal);
    request.GetCurrencyChar(currency);
    request.GetThousandsChar(thousands);
    request.GetDBDecimalChar(databaseDecimal);
    TCalcEvaluator evaluator(&request, decimal, currency, thousands);
    if (evaluator.IsPlainNumber(output) == 0) return true;
    if (!currency.IsEmpty()) output.ReplaceAllCase(Chars(currency), "");
    if (!thousands.IsEmpty()) output.ReplaceAllCase(Chars(thousands), "");
    // Without a configured database decimal character the database's own is the point: passing an empty
    // one would delete the point and change the number.
    if (databaseDecimal.IsEmpty()) databaseDecimal = ".";
    if (TDataSource* source = request.GetCurrentDataSource())
        source->MakeNumberLiteral(output, databaseDecimal);
    return true;
}

}  // namespace

void AddDataSourceLiteralTagHandlers() {
    SetTagHandler("@DBMS", EngineHandler<NameTag<&TDataSource::GetDbmsName>>);
    SetTagHandler("@DSTYPE", EngineHandler<NameTag<&TDataSource::GetTypeName>>);
    SetTagHandler("@DSDATE", EngineHandler<DateLiteralTag<kDateLiteral>>);
    SetTagHandler("@DSTIME", EngineHandler<DateLiteralTag<kTimeLiteral>>);
    SetTagHandler("@DSTIMESTAMP", EngineHandler<DateLiteralTag<kTimestampLiteral>>);
    SetTagHandler("@DSNUM", EngineHandler<NumberLiteralTag>);
}
