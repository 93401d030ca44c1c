/*
 * Turns one old tag, already split into name and arguments, into its text in the current syntax.
 * ConvertOldTags picks the path: tags that need logic of their own come first, then the rename
 * table, and last a fallback that only escapes quotes. Most paths build their text with
 * BuildNewTag, which escapes the values and leaves out empty ones. A false answer tells the caller
 * to keep the tag as written. Column numbers are resolved against the list given to SetColumnList,
 * so that has to be set before the conversion.
 */
#include "model/convert/TagRewriteRules.h"

#include <cstring>

#include "model/MetaTagQuoting.h"
#include "model/convert/MetaTagConverter.h"
#include "model/convert/OldTagScanner.h"
#include "model/specs/SearchSpecification.h"

namespace {

// Old tags rewritten by renaming them and naming their positional arguments; an empty attribute keeps
// the argument positional.
struct TagRule {
    const char* oldName;
    const char* newName;
    const char* attribute1;
    const char* attribute2;
    bool encodingRule;  // argument2 is an encoding, in which the old name HTML meant none
};

// A matching rule rebuilds the tag even if the names are equal, since the second argument may gain
// an attribute: "<@RANDOM 1 10>" becomes "<@RANDOM LOW=1 HIGH=10>", and "<@ASCII a HTML>" becomes
// "<@ASCII a ENCODING=NONE>". Closing tags carry their "/" in the name, as the scanner delivers
// it.
constexpr TagRule kTagRules[] = {
    {"@ASCII", "@ASCII", "", "ENCODING", true},
    {"@CALC", "@CALC", "", "PRECISION", false},
    {"@CGIPARAM", "@CGIPARAM", "", "COOKIE", false},
    {"@CHAR", "@CHAR", "", "ENCODING", true},
    {"@CURRENTDATE", "@CURRENTDATE", "FORMAT", "ENCODING", true},
    {"@CURRENTTIME", "@CURRENTTIME", "FORMAT", "ENCODING", true},
    {"@CURRENTTIMESTAMP", "@CURRENTTIMESTAMP", "FORMAT", "ENCODING", true},
    {"@DSTIME", "@DSTIME", "", "INFORMAT", false},
    {"@DSTIMESTAMP", "@DSTIMESTAMP", "", "INFORMAT", false},
    {"@ENDIF", "/@IF", "", "", false},
    {"/@IFEMPTY", "/@IF", "", "", false},
    {"/@IFEQUAL", "/@IF", "", "", false},
    {"@ERROR", "@ERROR", "", "ENCODING", true},
    {"@HITS", "@ROWS", "", "", false},
    {"/@HITS", "/@ROWS", "", "", false},
    {"@INCLUDE", "@INCLUDE", "", "ENCODING", true},
    {"@LENGTH", "@LENGTH", "", "ENCODING", true},
    {"@LOWER", "@LOWER", "", "ENCODING", true},
    {"@LTRIM", "@LTRIM", "", "ENCODING", true},
    {"@POSTARG", "@POSTARG", "", "ENCODING", true},
    {"@RTRIM", "@RTRIM", "", "ENCODING", true},
    {"@SEARCHARG", "@SEARCHARG", "", "ENCODING", true},
    {"@TRIM", "@TRIM", "", "ENCODING", true},
    {"@UPPER", "@UPPER", "", "ENCODING", true},
    {"@PLATFORM", "@PLATFORM", "", "INFORMAT", false},
    {"@QUERYDOC", "@APPFILE", "", "", false},
    {"@QUERYPATH", "@APPFILEPATH", "", "", false},
    {"@RANDOM", "@RANDOM", "LOW", "HIGH", false},
    {"@VAR", "@ACTIONRESULT", "", "", false},
};

struct ScopeRename {
    const char* oldName;
    const char* newName;
};

// No old name contains another or occurs in a new one, so the replacements do not affect each
// other and their order is free. A new entry should keep this so.
constexpr ScopeRename kScopeRenames[] = {
    {"doc$globalKey", "local$userKey"},          {"doc$altGlobalKey", "local$altUserKey"},
    {"doc$globalLife", "local$variableTimeout"}, {"sys$globalKey", "system$userKey"},
    {"sys$altGlobalKey", "system$altUserKey"},   {"sys$globalLife", "system$variableTimeout"},
};

// The variable that held an action's results in the previous version.
constexpr const char* kResultsVariable = "doc$results";

// An empty value adds nothing, not even its attribute name, so a tag without an encoding does not
// end in a bare "ENCODING=". The value is escaped in a copy, which leaves the caller's argument as
// it was.
void AppendValue(CText& tag, const char* attribute, const CText& value) {
    if (value.IsEmpty()) return;
    CText escaped(value);
    EscapeQuotedTagValue(escaped);
    tag += ' ';
    if (attribute != nullptr && attribute[0] != '\0') {
        tag += attribute;
        tag += '=';
    }
    tag += escaped;
}

CText BuildNewTag(const char* name, const char* attribute1, const CText& value1, const char* attribute2,
                  const CText& value2) {
    CText tag("<");
    tag += name;
    AppendValue(tag, attribute1, value1);
    AppendValue(tag, attribute2, value2);
    tag += '>';
    return tag;
}

CText Encoding(const CText& argument2) {
    return argument2 == CText("HTML") ? CText("NONE") : argument2;
}

// No rule applies: only quotes inside quoted arguments are escaped.
bool EscapeArguments(const CText& name, const CText& argument1, const CText& argument2, CText& result) {
    CText value1(argument1), value2(argument2);
    const bool changed1 = EscapeQuotedTagValue(value1);
    const bool changed2 = EscapeQuotedTagValue(value2);
    if (!changed1 && !changed2) return false;
    result = BuildNewTag(name.GetText(), "", value1, "", value2);
    return true;
}

// The scanner cuts an unquoted condition at its first blank, so both words are joined again here.
// "<@IF a = b>" arrives as "a" and "= b", is joined to "a= b", put in double quotes, and ends as
// <@IF "'a' = 'b'">.
bool ConvertIf(const CText& name, const CText& argument1, const CText& argument2, CText& result) {
    CText condition(argument1);
    condition += argument2;
    if (!condition.IsQuoted()) {
        CText quoted("\"");
        quoted += condition;
        quoted += '"';
        condition = quoted;
    }
    // ConvertIfExpression has to run before the comparison because it edits condition. It answers
    // false for a condition that merely gained its enclosing quotes, and the comparison with
    // argument1 catches that change.
    if (!ConvertIfExpression(condition) && condition == argument1) return false;
    result = "<";
    result += name;
    result += ' ';
    result += condition;
    result += '>';
    return true;
}

bool ConvertIfEqual(const CText& name, const CText& argument1, const CText& argument2, CText& result) {
    CText value1(argument1), value2(argument2);
    const bool changed1 = MoveTrailingWildcard(value1);
    const bool changed2 = MoveTrailingWildcard(value2);
    if (!changed1 && !changed2) return false;
    result = BuildNewTag(name.GetText(), "", value1, "", value2);
    return true;
}

bool MoveWildcardBehind(CText& text, char quote) {
    const char pair[] = {quote, '*', '\0'};
    const int32_t position = text.Find(pair, 0, true);
    // Position 0 is refused as well as "not found", and the pair must be the last two characters.
    // In "abc"* the pair is found at 4, and 4 + 2 equals the length 6.
    if (position <= 0 || static_cast<uint32_t>(position) + 2 != text.GetCharacterCount()) return false;
    char* characters = text.GetText();
    // The two characters trade places, giving "abc*"; the length stays the same, so the buffer can
    // be edited directly.
    characters[position] = '*';
    characters[position + 1] = quote;
    return true;
}

// The operator of a condition in which tags were blanked out; -1 when there is none.
int32_t FindOperator(const CText& blanked, const char*& found) {
    // Two-character operators are tried first, otherwise "a>=b" would be split at "=" with "a>" on
    // its left. Among them the one whose first occurrence stands furthest right wins. The single
    // characters go by the order of the list, not by position, so "=" is preferred to an earlier
    // "<". found is set only when the answer is not -1.
    int32_t best = -1;
    for (const char* candidate : {">=", "<=", "!=", "<>"}) {
        const int32_t position = blanked.Find(candidate, 0, true);
        if (position > best) {
            best = position;
            found = candidate;
        }
    }
    if (best >= 0) return best;
    for (const char* candidate : {"=", "<", ">"}) {
        const int32_t position = blanked.Find(candidate, 0, true);
        if (position >= 0) {
            found = candidate;
            return position;
        }
    }
    return -1;
}

// Every old tag of text overwritten with "*", so that operators inside tags are not found.
CText BlankOutTags(const CText& text) {
    CText blanked(text);
    CText name, argument1, argument2;
    int32_t position = 0, length = 0;
    CV2TagIterator scanner(blanked);
    while (scanner.Next(name, argument1, argument2, position, length)) {
        // Overwriting the whole tag also removes the tags nested in it, so the scanner, which goes
        // on one character further, does not stop at them.
        std::memset(blanked.GetText() + position, '*', static_cast<size_t>(length));
    }
    return blanked;
}

CText TrimmedOperand(const CText& expression, uint32_t start, uint32_t count) {
    CText operand(expression);
    operand.SubString(start, count);
    operand.TrimTrailingWhitespace();
    operand.TrimSpaces(false);
    return operand;
}

// Only a single ASCII letter is quoted; digits, longer words and operands that already have quotes
// stay as they are.
bool QuoteOneLetter(CText& operand, char quote) {
    const char* c = operand.GetText();
    if (operand.GetCharacterCount() != 1 || !((c[0] >= 'a' && c[0] <= 'z') || (c[0] >= 'A' && c[0] <= 'Z'))) {
        return false;
    }
    CText quoted(quote);
    quoted += operand;
    quoted += quote;
    operand = quoted;
    return true;
}

// A column record's field: one pair of enclosing quotes removed and quotes escaped.
CText ColumnPiece(const char (&field)[128]) {
    CText piece;
    // A name may fill all 128 characters without a closing NUL, so the length is bounded by the
    // field.
    piece.Assign(field, static_cast<uint32_t>(strnlen(field, sizeof field)));
    piece.StripQuotes();
    EscapeQuotesAsTags(piece);
    return piece;
}

}  // namespace

bool RenameOldScopeVariables(CText& text) {
    CText renamed(text);
    for (const ScopeRename& rename : kScopeRenames) renamed.ReplaceAll(rename.oldName, rename.newName, false);
    if (renamed == text) return false;
    text = renamed;
    return true;
}

bool MoveTrailingWildcard(CText& text) {
    return MoveWildcardBehind(text, '"') || MoveWildcardBehind(text, '\'');
}

// Answers true only when an operand was quoted, yet the expression may change on false too: one
// that came without quotes leaves in double quotes.
bool ConvertIfExpression(CText& expression) {
    char outer = '"', inner = '\'';
    if (expression.IsQuoted()) {
        outer = expression.GetText()[0];
        // Operands get the other kind of quote, so that theirs do not end the enclosing pair.
        inner = outer == '"' ? '\'' : '"';
        expression.StripQuotes();
    }
    const char* op = nullptr;
    const int32_t position = FindOperator(BlankOutTags(expression), op);
    bool quotedOperand = false;
    // Position 0 would leave no left operand, so it is treated like a missing operator.
    if (position > 0) {
        const uint32_t operatorLength = static_cast<uint32_t>(std::strlen(op));
        CText left = TrimmedOperand(expression, 0, static_cast<uint32_t>(position));
        CText right = TrimmedOperand(expression, static_cast<uint32_t>(position) + operatorLength,
                                     expression.GetCharacterCount());
        const bool quotedLeft = QuoteOneLetter(left, inner);
        const bool quotedRight = QuoteOneLetter(right, inner);
        // The expression is put together again only if an operand changed; otherwise its own
        // spacing is kept.
        if (quotedLeft || quotedRight) {
            quotedOperand = true;
            expression = left;
            expression += ' ';
            expression += op;
            expression += ' ';
            expression += right;
        }
    }
    CText enclosed(outer);
    enclosed += expression;
    enclosed += outer;
    expression = enclosed;
    return quotedOperand;
}

bool CV3TagsConverter::ConvertOldTags(const CText& name, const CText& argument1, const CText& argument2,
                                      CText& result) {
    // The helpers leave result alone when they answer false, so it is emptied here first.
    result.Clear();
    if (name == CText("@ASSIGN")) {
        return ConvertAssign(argument1, argument2, result) ||
               EscapeArguments(name, argument1, argument2, result);
    }
    if (name == CText("@COL")) return ConvertColumn(argument1, Encoding(argument2), result);
    // The new name "@VAR" is also an old name in kTagRules, so converted text must not be
    // converted again: "<@GLOBAL x>" becomes "<@VAR x>", and a second pass would make it
    // "<@ACTIONRESULT x>".
    if (name == CText("@GLOBAL")) {
        if (argument1 == CText(kResultsVariable)) {
            result = "<@RESULTS>";
        } else {
            CText variable(argument1);
            // The answer does not matter here, because the tag is rewritten for its new name
            // anyway.
            RenameOldScopeVariables(variable);
            result = BuildNewTag("@VAR", "", variable, "ENCODING", Encoding(argument2));
        }
        return true;
    }
    if (name == CText("@IF")) {
        return ConvertIf(name, argument1, argument2, result) ||
               EscapeArguments(name, argument1, argument2, result);
    }
    if (name == CText("@IFEQUAL")) {
        return ConvertIfEqual(name, argument1, argument2, result) ||
               EscapeArguments(name, argument1, argument2, result);
    }
    for (const TagRule& rule : kTagRules) {
        if (name != CText(rule.oldName)) continue;
        result = BuildNewTag(rule.newName, rule.attribute1, argument1, rule.attribute2,
                             rule.encodingRule ? Encoding(argument2) : argument2);
        return true;
    }
    return EscapeArguments(name, argument1, argument2, result);
}

bool CV3TagsConverter::ConvertAssign(const CText& argument1, const CText& argument2, CText& result) {
    // Any assignment to the results variable becomes a purge, and the assigned value is dropped.
    if (argument1 == CText(kResultsVariable)) {
        result = "<@PURGERESULTS>";
        return true;
    }
    // This only reports; the conversion goes on. "<@ASSIGN sys$globalLife 30>" is reported under
    // its old name and then becomes "<@ASSIGN system$variableTimeout 30>".
    if (argument1.BeginsWithNoCase("sys$", 4) && argument1.GetCharacterCount() >= 4) {
        CText message("Assignment to system variable ");
        message += argument1;
        message += " encountered in @ASSIGN tag. Such assignments now require that the user-scope ";
        message += "configPasswd configuration variable be set properly in order to work upon execution. ";
        message += "See Appendix C of the User's Guide for more information.";
        Report(-500, message);
    }
    CText variable(argument1);
    if (!RenameOldScopeVariables(variable)) return false;
    result = BuildNewTag("@ASSIGN", "", variable, "", argument2);
    return true;
}

bool CV3TagsConverter::ConvertColumn(const CText& argument1, const CText& encoding, CText& result) {
    CText column;
    if (columns_ != nullptr && ResolveColumn(argument1, column)) {
        result = BuildNewTag("@COLUMN", "", column, "ENCODING", encoding);
        return true;
    }
    // Without a column list a number cannot be checked, so the tag keeps its number and nothing is
    // reported. With a list of three columns, "<@COL 4>" is reported and also keeps its number.
    if (columns_ != nullptr) {
        CText message("Unresolved @COL ");
        message += argument1;
        message += " tag encountered.";
        Report(-501, message);
    }
    result = BuildNewTag("@COL", "", argument1, "ENCODING", encoding);
    return true;
}

// columns_ must not be null; ConvertColumn checks it before the call.
bool CV3TagsConverter::ResolveColumn(const CText& argument1, CText& column) const {
    const uint32_t number = argument1.ToUnsigned();
    // Old numbers start at 1 and the array at 0; refusing 0 here keeps number - 1 from wrapping
    // around.
    if (number < 1 || number > columns_->GetCount()) return false;
    SelectColumnRecord record{};
    columns_->GetAt(number - 1, record);
    column = "\"";
    // An alias takes precedence over the table and column names. Without one, table "customer" and
    // column "name" give "customer.name" in a single pair of quotes, which is why ColumnPiece
    // strips the quotes of each part.
    if (record.alias[0] != '\0') {
        column += ColumnPiece(record.alias);
    } else {
        if (record.table[0] != '\0') {
            column += ColumnPiece(record.table);
            column += '.';
        }
        column += ColumnPiece(record.column);
    }
    column += '"';
    return true;
}
