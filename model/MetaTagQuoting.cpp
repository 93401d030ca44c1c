/*
 * Escapes the quote characters inside a value through one routine, which the other two functions
 * call after deciding whether it applies and, for an operand, which quotes enclose the result.
 */
#include "model/MetaTagQuoting.h"

#include "model/TagIterator.h"

namespace {

bool HoldsMetaTag(CText& text) {
    CTagIterator scanner(text);
    return scanner.Next();
}

}  // namespace

bool EscapeQuotesAsTags(CText& text) {
    if (text.IsEmpty()) return false;
    const bool quoted = text.IsQuoted();
    CText inside(text);
    if (quoted) inside.StripQuotes();
    if (HoldsMetaTag(inside)) return false;

    CText escaped(inside);
    escaped.ReplaceAllCase("'", "<@SQ>");
    escaped.ReplaceAllCase("\"", "<@DQ>");
    // Equal texts mean there was no quote to replace, and the caller's text stays untouched.
    if (escaped.EqualCase(inside, true)) return false;
    if (quoted) {
        // The quote is taken before text is overwritten: 'it's' becomes 'it<@SQ>s'.
        const char quote = text.GetText()[0];
        text = quote;
        text += escaped;
        text += quote;
    } else {
        text = escaped;
    }
    return true;
}

bool EscapeQuotedTagValue(CText& value) {
    return value.IsQuoted() && EscapeQuotesAsTags(value);
}

void QuoteCalcOperand(CText& text) {
    if (text.IsEmpty()) {
        text = "''";
        return;
    }
    text.StripQuotes();
    if (text.Find("<@", 0, true) < 0) EscapeQuotesAsTags(text);
    CText quoted("'");
    quoted += text;
    quoted += '\'';
    text = quoted;
}
