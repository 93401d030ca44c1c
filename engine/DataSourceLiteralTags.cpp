// @DBMS, @DSTYPE, @DSDATE, @DSTIME, @DSTIMESTAMP and @DSNUM: SQL that fits the current data source. In a row
// block the literal tags wait for each row's pass, so that row tags in their values read the row.

#include <string>

#include "datasources/DataSource.h"
#include "datasources/calc/CalcEvaluator.h"
#include "engine/DateRecognition.h"
#include "engine/EngineStatus.h"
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

// Expanded, then unquoted again: quotes a nested tag produced go too.
void ExpandThenUnquote(CText& text, TRequestContext& context) {
    context.ExpandMetaTags(text, -1, 0, 0, 0, 0);
    text.StripQuotes();
}

// In SQL text a value the tag made no literal of is refused, with an error: written as it stands it would
// be SQL of its own, which may be the request's.
void RefuseInSql(CText& output, const char* tagName, TEngineRequestContext& request) {
    output.Clear();
    request.ReportError(engine_status::kInvalidValue,
                        (std::string(tagName) + ": no literal of the value").c_str());
}

struct LiteralFamily {
    const char* tagName;
    const char* attribute;
    DateKind kind;
    void (TDataSource::*convert)(CText& value, const CText& format);
};

constexpr LiteralFamily kDateLiteral{"@DSDATE", "DATE", DateKind::Date, &TDataSource::MakeDateLiteral};
constexpr LiteralFamily kTimeLiteral{"@DSTIME", "TIME", DateKind::Time, &TDataSource::MakeTimeLiteral};
constexpr LiteralFamily kTimestampLiteral{"@DSTIMESTAMP", "TS", DateKind::Timestamp,
                                          &TDataSource::MakeTimestampLiteral};

template <const LiteralFamily& family>
bool DateLiteralTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*,
                    uint8_t* sqlEncode, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    tag.GetAttribute(family.attribute, 1, output);
    TDataSource* source = request.GetCurrentDataSource();
    CText format;
    if (source != nullptr) {
        tag.GetAttribute("INFORMAT", 2, format);
        ExpandThenUnquote(output, request);
        ExpandThenUnquote(format, request);
        if (format.IsEmpty()) format = RequestDateFormat(request, family.kind);
    }
    if (source != nullptr && !output.IsEmpty() && !format.IsEmpty()) {
        const CText value = output;
        (source->*family.convert)(output, format);
        // The literal is SQL the data source wrote, its quotes included; a data source that writes none
        // leaves the value, which stays a value to encode.
        if (!output.EqualCase(value, true)) *sqlEncode = 0;
    } else if (*sqlEncode != 0 && !output.IsEmpty()) {
        RefuseInSql(output, family.tagName, request);
    }
    return true;
}

bool NumberLiteralTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*,
                      uint8_t* sqlEncode, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    tag.GetAttribute("NUM", 1, output);
    ExpandThenUnquote(output, request);
    // The request's evaluator reads numbers with its number characters, made once for as long as they stay.
    if (request.ComparisonEvaluator().IsPlainNumber(output) == 0) {
        if (*sqlEncode != 0 && !output.IsEmpty()) RefuseInSql(output, "@DSNUM", request);
        return true;
    }
    CText currency, thousands;
    request.GetCurrencyChar(currency);
    request.GetThousandsChar(thousands);
    if (!currency.IsEmpty()) output.ReplaceAllCase(Chars(currency), "");
    if (!thousands.IsEmpty()) output.ReplaceAllCase(Chars(thousands), "");
    if (TDataSource* source = request.GetCurrentDataSource()) {
        CText databaseDecimal;
        request.GetDBDecimalChar(databaseDecimal);
        // Without a configured database decimal character the database's own is the point: passing an
        // empty one would delete the point and change the number.
        if (databaseDecimal.IsEmpty()) databaseDecimal = ".";
        source->MakeNumberLiteral(output, databaseDecimal);
    }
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
