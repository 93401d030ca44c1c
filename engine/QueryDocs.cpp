/*
 * Turns an application document into one HTML page of documentation. Load finds the document,
 * either the one the request is running or a named one taken from the server state, and
 * WriteDocumentation then walks its action tree twice, first for the index lines and then for the
 * sections. Each section goes through AppendTables, which picks a helper by the action's type
 * code; the helpers read the specification and pour its values into templates through Filled. Load
 * has to succeed before anything is written, and the destructor gives back a document that was
 * fetched by name.
 */
#include "engine/QueryDocs.h"

#include <string>
#include <vector>

#include "datasources/format/TextView.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
#include "engine/QueryDocsTemplates.h"
#include "model/ActionTree.h"
#include "model/FourCC.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "model/specs/AssignSpecification.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/ExternalSpecifications.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/JavaSpecification.h"
#include "model/specs/JumpNodeSpecifications.h"
#include "model/specs/LoopSpecifications.h"
#include "model/specs/MailSpecification.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "model/specs/ScriptSpecification.h"
#include "model/specs/SearchSpecification.h"
#include "model/specs/TransactionSpecifications.h"

using namespace docs_template;

namespace {

constexpr int16_t kNoDocument = -101;
constexpr char kPlaceholder[] = "___";
constexpr char kNamePlaceholder[] = "yyy";
constexpr int32_t kWrapWidth = 78;

// Pairs a four-character type code with the label shown in brackets after an action's name.
// Shorter codes are padded with spaces, so If is "if  " and a lookup without the padding would
// miss it.
struct TypeLabel {
    uint32_t code;
    const char* label;
};

constexpr TypeLabel kTypeLabels[] = {
    {FourCC("adll"), "External"},
    {FourCC("aevt"), "External"},
    {FourCC("jvvt"), "External"},
    {FourCC("asgn"), "Assign"},
    {FourCC("bgnt"), "TransactionOpen"},
    {FourCC("bran"), "Branch"},
    {FourCC("brtr"), "Branch"},
    {FourCC("brek"), "Break"},
    {FourCC("cust"), "CustomSQL"},
    {FourCC("dele"), "Delete"},
    {FourCC("elif"), "Elseif"},
    {FourCC("else"), "Else"},
    {FourCC("endt"), "TransactionClose"},
    {FourCC("flvt"), "File"},
    {FourCC("forl"), "For"},
    {FourCC("grop"), "Group"},
    {FourCC("if  "), "If"},
    {FourCC("igrp"), "InsertGroup"},
    {FourCC("insr"), "Insert"},
    {FourCC("mail"), "Email"},
    {FourCC("null"), "Results"},
    {FourCC("scrp"), "Script"},
    {FourCC("sgrp"), "SearchGroup"},
    {FourCC("srch"), "Search"},
    {FourCC("stop"), "Return"},
    {FourCC("updt"), "Update"},
    {FourCC("whil"), "While"},
};

// Maps an operator code to the text of its cell. Comparison signs are stored as HTML entities
// because this text reaches the page without escaping.
struct OperatorName {
    uint32_t code;
    const char* text;
};

constexpr OperatorName kOperators[] = {
    {FourCC(" *= "), "*="},         {FourCC(" =* "), "=*"},   {FourCC("cont"), "contain"},
    {FourCC("ewth"), "end with"},   {FourCC("gteq"), "&gt="}, {FourCC("gthn"), "&gt;"},
    {FourCC("inul"), "is null"},    {FourCC("iseq"), "="},    {FourCC("isnt"), "!="},
    {FourCC("lteq"), "&lt;="},      {FourCC("lthn"), "&lt;"}, {FourCC("nnul"), "is not null"},
    {FourCC("swth"), "start with"},
};

// Goto is decided before the table because its label depends on the target: with an empty target
// it is a Return, otherwise a Branch. A code found in neither place gives "unknown", so a new
// action type needs a row in kTypeLabels to be named in the index and in its heading.
const char* TypeLabelOf(const TQuerySpecification& action) {
    const uint32_t code = action.GetTypeCode();
    if (code == FourCC("goto")) {
        CText target;
        static_cast<const TControlFlowSpecification&>(action).GetTargetName(target);
        return target.IsEmpty() ? "Return" : "Branch";
    }
    for (const TypeLabel& entry : kTypeLabels)
        if (entry.code == code) return entry.label;
    return "unknown";
}

const char* DataSourceLabel(uint32_t kind) {
    if (kind == FourCC("odbc")) return "ODBC";
    if (kind == FourCC("oci ")) return "OCI";
    if (kind == FourCC("dam ")) return "DAM";
    if (kind == FourCC("FMPm")) return "FMP";
    if (kind == FourCC("dflt")) return "Default";
    return "unknown ds type";
}

// Null answers false here, so callers that go on to use the pointer must test it for null
// themselves, as the loops in WriteDocumentation do.
bool IsContainer(const TQuerySpecification* action) {
    return action != nullptr && action->GetTypeCode() == FourCC("cntr");
}

// A value of a template: filled through the "<" and ">" escape, or as it stands.
struct Fill {
    CText value;
    bool escaped;
};

// Raw keeps markup in a value working, such as the CENTER tags around an operator, which escaping
// would print as text.
Fill Raw(const CText& value) {
    return {value, false};
}
Fill Raw(const char* value) {
    return {CText(value), false};
}
Fill Escaped(const CText& value) {
    return {value, true};
}

// The template with its placeholders 1 to n filled by values, from the last to the first so that each
// fill addresses the n-th placeholder still present even when a value holds one.
CText Filled(const char* templateText, const std::vector<Fill>& values) {
    CText text(templateText);
    // n counts down from the number of values, so there must be as many values as placeholders.
    // With "a" and "b", "b" fills placeholder 2 while both are present, then "a" fills placeholder
    // 1; going forward, "a" would leave a single placeholder and number 2 would find nothing.
    int32_t n = static_cast<int32_t>(values.size());
    for (auto value = std::rbegin(values); value != std::rend(values); ++value, --n) {
        if (value->escaped)
            TQueryDocs::ReplacePlaceholder(text, kPlaceholder, value->value, n);
        else
            text.ReplaceNth(kPlaceholder, ViewOf(value->value), n, true);
    }
    return text;
}

// The four bytes of a code in memory order, least significant first.
CText CodeBytes(uint32_t code) {
    CText text;
    // 0x00006261 gives "ab": 0x61 comes out at shift 0, 0x62 at shift 8, and the zero byte at
    // shift 16 ends the text. A code of zero gives an empty text.
    for (int32_t shift = 0; shift < 32; shift += 8) {
        const char byte = static_cast<char>((code >> shift) & 0xFF);
        if (byte == '\0') break;
        text += byte;
    }
    return text;
}

CText Operator(uint32_t code, const char* givenText) {
    CText out;
    TQueryDocs::OperatorText(code, CText(givenText), out);
    return out;
}

CText Joined(const char* first, const char* second) {
    CText text(first);
    text += ".";
    text += second;
    return text;
}

CText Wrapped(CText text) {
    text.WordWrap(kWrapWidth);
    return text;
}

void AppendCriteria(const TSearchSpecification& search, CText& out) {
    CCriteriaArray criteria;
    search.GetCriteria(criteria);
    out += kCriteriaHeader;
    for (uint32_t i = 0; i < criteria.GetCount(); ++i) {
        const CriterionRecord& row = *criteria.ElementAt(i);
        // The nullIfEmpty text goes ahead of the operator in the same cell. The operator's code is
        // looked up first, and the record's own text is shown only when the table does not know
        // the code.
        CText operatorCell(row.nullIfEmpty);
        operatorCell += Operator(CText(row.operatorCode).ToFourCC(), row.operatorCode);
        out +=
            Filled(kCriteriaRow, {Raw(row.conjunction), Raw(Joined(row.table, row.column)), Raw(operatorCell),
                                  Raw(row.value), Raw(row.includeIfEmpty), Raw(row.quoteValue)});
    }
    out += kTableEnd;
}

void AppendValues(const TInsertSpecification& insert, CText& out) {
    CValueArray values;
    insert.GetValues(values);
    out += kValuesHeader;
    for (uint32_t i = 0; i < values.GetCount(); ++i) {
        const ValueRecord& row = *values.ElementAt(i);
        // Only the exact text "true" counts as quoted; "TRUE", "1" or an empty text all show as
        // false.
        const bool quoted = std::string(row.quoteValue) == "true";
        out += Filled(kThreeCellRow, {Raw(row.column), Raw(row.value), Raw(quoted ? "true" : "false")});
    }
    out += kTableEnd;
}

// Writes the selected columns, the criteria, the joins and the result limits, in that order.
// Unlike the column and criteria tables, the joins table is left out when there are no joins.
void AppendSearch(TSearchSpecification& search, CText& out) {
    CSearchColumnArray columns;
    search.GetSelectColumns(columns);
    out += kSelectColumnHeader;
    for (uint32_t i = 0; i < columns.GetCount(); ++i)
        out += Filled(kOneCellRow, {Raw(Joined(columns.ElementAt(i)->table, columns.ElementAt(i)->column))});
    out += kTableEnd;
    AppendCriteria(search, out);
    CJoinCriteriaArray joins;
    search.GetJoins(joins);
    if (joins.GetCount() > 0) {
        out += kJoinsHeader;
        for (uint32_t i = 0; i < joins.GetCount(); ++i) {
            const JoinRecord& join = *joins.ElementAt(i);
            out += Filled(kJoinsRow,
                          {Raw(Joined(join.leftTable, join.leftColumn)), Raw(Operator(join.operatorCode, "")),
                           Raw(Joined(join.rightTable, join.rightColumn))});
        }
        out += kTableEnd;
    }
    CText maxMatches, startRow;
    search.GetMaxMatches(maxMatches);
    search.GetStartRow(startRow);
    out +=
        Filled(kResults, {Raw(maxMatches), Raw(startRow), Raw(search.GetDistinctRows() != 0 ? "on" : "off"),
                          Raw(search.GetTotalRows() != 0 ? "on" : "off")});
}

void AppendInsert(TInsertSpecification& insert, CText& out) {
    CTextArray tables;
    insert.GetTables(tables);
    // Only the first table is named; when there is none, a non-breaking space keeps the place
    // filled. The name is copied into out before DeleteAll runs, so nothing refers to the array's
    // elements after that.
    out += Filled(kInsertInto, {Raw(tables.GetCount() > 0 ? *tables.GetAt(0) : CText("&nbsp;"))});
    tables.DeleteAll();
    AppendValues(insert, out);
}

void AppendExternal(const TExternalQuerySpecification& external, CText& out) {
    if (external.GetKind() == kPlatformOfOlderFiles)
        out += Filled(kEvent, {Raw(CodeBytes(external.GetKind())), Raw(CodeBytes(external.GetEventClass())),
                               Raw(CodeBytes(external.GetEventId()))});
    else
        out += Filled(kType, {Raw(CodeBytes(external.GetKind()))});
    CText target;
    external.GetTarget(target);
    out += Filled(kTarget, {Raw(target)});
    CExternalParameterArray parameters;
    external.GetParameters(parameters);
    out += kKeywordHeader;
    for (uint32_t i = 0; i < parameters.GetCount(); ++i)
        out += Filled(kKeywordRow, {Raw(parameters.GetAt(i)->keyword), Raw(parameters.GetAt(i)->value)});
    out += kTableEnd;
}

void AppendAssign(TAssignSpecification& assign, CText& out) {
    out += kAssignHeader;
    TAssignItemArray& items = assign.GetAssignItems();
    for (uint32_t i = 0; i < items.GetCount(); ++i) {
        const TAssignItem& item = *items.GetAt(i);
        out += Filled(kThreeCellRow, {Raw(item.scope), Raw(item.name), Escaped(item.value)});
    }
    out += kTableEnd;
}

// A conditional jump shows its comparison and then its target. An unconditional one shows "always"
// and its target, or nothing if it has no target, which matches the Return label from TypeLabelOf.
void AppendJump(const TControlFlowSpecification& jump, CText& out) {
    CText target;
    jump.GetTargetName(target);
    if (jump.GetTypeCode() == FourCC("brtr")) {
        ComparisonRecord comparison{};
        jump.GetComparison(comparison);
        out += Filled(kConditionalJump,
                      {Raw(comparison.left),
                       Raw(Operator(CText(comparison.operatorCode).ToFourCC(), comparison.operatorCode)),
                       Raw(comparison.right)});
    } else if (target.IsEmpty()) {
        return;
    } else {
        out += kAlways;
    }
    out += Filled(kBranchTo, {Raw(target)});
}

const char* FileModeName(char mode) {
    switch (mode) {
        case 'a':
            return "append";
        case 'd':
            return "delete";
        case 'e':
            return "error on exist";
        case 'r':
            return "read";
        case 'w':
            return "write";
        default:
            return "unknown";
    }
}

void AppendFile(const TFileQuerySpecification& file, CText& out) {
    const CText firstArgument = file.GetArgumentCount() > 0 ? *file.GetArgument(0) : CText();
    std::vector<Fill> values = {Raw(file.fileName),  Raw(file.access),           Raw(FileModeName(file.mode)),
                                Raw(firstArgument),  Raw(file.fileNameVariable), Raw(file.macType),
                                Raw(file.macCreator)};
    CText table(kFile);
    // Reading and deleting write no data.
    if (file.mode == 'r' || file.mode == 'd') {
        // The template row and its value have to go together. kFile has seven placeholders and
        // values seven entries; dropping the Data row and the second entry leaves six of each, so
        // the mode still lands in the Mode row. Removing one alone would shift the cells.
        table.ReplaceNth(kFileDataRow, "", 1, true);
        values.erase(values.begin() + 1);
    }
    out += Filled(Chars(table), values);
}

void AppendJava(const TJavaQuerySpecification& java, CText& out) {
    CText host, port, className;
    java.GetHost(host);
    java.GetPort(port);
    java.GetClassName(className);
    const char* kind = java.GetKind() == FourCC("bean")   ? "bean"
                       : java.GetKind() == FourCC("jcls") ? "class"
                                                          : "&nbsp;";
    out += Filled(kJava, {Raw(host), Raw(port), Raw(className), Raw(kind)});
    CTextArray arguments;
    java.GetArguments(arguments);
    out += kArgumentListHeader;
    for (uint32_t i = 0; i < arguments.GetCount(); ++i)
        if (!arguments.GetAt(i)->IsEmpty()) out += Filled(kOneCellRow, {Raw(*arguments.GetAt(i))});
    arguments.DeleteAll();
    out += kTableEnd;
}

void AppendScript(const TScriptSpecification& script, CText& out) {
    CText scope, text;
    script.GetScope(scope);
    script.GetScriptText(text);
    // Wrapping comes before escaping, so the width of 78 counts characters of the script and not
    // of the entities that replace its angle brackets.
    out += Filled(kScript, {Raw(scope), Escaped(Wrapped(text))});
}

void AppendMail(const TEmailSpecification& mail, CText& out) {
    out += Filled(kMail, {Escaped(mail.from), Escaped(mail.to), Escaped(mail.cc), Escaped(mail.bcc),
                          Escaped(mail.subject), Escaped(Wrapped(mail.body))});
}

void AppendFor(TForSpecification& loop, CText& out) {
    out += Filled(kFor, {Raw(loop.LoopVariable()), Raw(loop.Start()), Raw(loop.End()), Raw(loop.Increment()),
                         Raw(loop.GetSign() < 0 ? "down" : "up")});
}

void AppendBranch(TBranchSpecification& branch, CText& out) {
    const CText file = branch.DestinationFile().IsEmpty() ? CText("same") : branch.DestinationFile();
    out += Filled(kBranch, {Raw(file), Raw(branch.DestinationAction()),
                            Raw(branch.GetReturnFlag() != 0 ? "yes" : "no")});
}

// The settings tables of the action's type.
void AppendTables(TQuerySpecification& action, CText& out) {
    // The casts are unchecked, so each code tested must belong to an object of the class it is
    // cast to; a wrong pairing is undefined behaviour. Codes without a branch here, such as
    // "else", "brek" or "stop", add no tables, and their sections go straight on to the HTML
    // texts.
    const uint32_t code = action.GetTypeCode();
    if (code == FourCC("adll") || code == FourCC("aevt"))
        AppendExternal(static_cast<TExternalQuerySpecification&>(action), out);
    else if (code == FourCC("asgn"))
        AppendAssign(static_cast<TAssignSpecification&>(action), out);
    else if (code == FourCC("bgnt")) {
        const int32_t level = static_cast<TTransOpenSpecification&>(action).GetIsolationLevel();
        out += Filled(kIsolationLevel, {Raw(level == 1   ? "Read UnCommitted"
                                            : level == 2 ? "Read/Write Exclusive"
                                                         : "&nbsp;")});
    } else if (code == FourCC("bran"))
        AppendBranch(static_cast<TBranchSpecification&>(action), out);
    else if (code == FourCC("brtr") || code == FourCC("goto"))
        AppendJump(static_cast<TControlFlowSpecification&>(action), out);
    else if (code == FourCC("cust")) {
        CText sql;
        static_cast<TCustomSpecification&>(action).GetSql(sql);
        out += Filled(kCustomSql, {Raw(sql)});
    } else if (code == FourCC("dele"))
        AppendCriteria(static_cast<TSearchSpecification&>(action), out);
    else if (code == FourCC("elif") || code == FourCC("if  "))
        out += Filled(kExpression, {Raw(static_cast<TIfSpecification&>(action).ConditionText())});
    else if (code == FourCC("whil"))
        out += Filled(kExpression, {Raw(static_cast<TWhileSpecification&>(action).ConditionText())});
    else if (code == FourCC("endt"))
        out +=
            Filled(kEndTransaction,
                   {Raw(static_cast<TTransCloseSpecification&>(action).IsCommit() ? "Commit" : "Rollback")});
    else if (code == FourCC("flvt"))
        AppendFile(static_cast<TFileQuerySpecification&>(action), out);
    else if (code == FourCC("forl"))
        AppendFor(static_cast<TForSpecification&>(action), out);
    else if (code == FourCC("insr"))
        AppendInsert(static_cast<TInsertSpecification&>(action), out);
    else if (code == FourCC("jvvt"))
        AppendJava(static_cast<TJavaQuerySpecification&>(action), out);
    else if (code == FourCC("mail"))
        AppendMail(static_cast<TEmailSpecification&>(action), out);
    else if (code == FourCC("scrp"))
        AppendScript(static_cast<TScriptSpecification&>(action), out);
    else if (code == FourCC("srch"))
        AppendSearch(static_cast<TSearchSpecification&>(action), out);
    else if (code == FourCC("updt")) {
        // An update is read through two classes, as a search for its conditions and as an insert
        // for its new values, so both tables appear.
        AppendCriteria(static_cast<TSearchSpecification&>(action), out);
        AppendValues(static_cast<TInsertSpecification&>(action), out);
    }
}

// An HTML text shown as source: wrapped, then every character the browser would read escaped.
void AppendHtmlSection(const char* templateText, const CText& html, CText& out) {
    // An empty text gives no list entry at all, so the list can hold fewer than three HTML texts.
    if (html.IsEmpty()) return;
    CText shown = Wrapped(html);
    // The ampersand goes first: replaced later, it would also hit the entities the other steps
    // add, and the reader would see their spelling. The text "a < b" shows in the browser as those
    // same five characters, with its spaces made non-breaking.
    shown.ReplaceAll("&", "&amp;", true);
    shown.ReplaceAll(">", "&gt;", true);
    shown.ReplaceAll("<", "&lt;", true);
    shown.ReplaceAll("\"", "&quot;", true);
    shown.ReplaceAll(" ", "&nbsp;", true);
    CText section(templateText);
    section.ReplaceNth(kPlaceholder, ViewOf(shown), 1, true);
    out += section;
}

// Guards the cast to TSourceSpecification in AppendHtmlSections; add a code only if its class
// derives from that type.
bool HasDataSourceLine(uint32_t code) {
    for (const uint32_t database :
         {FourCC("srch"), FourCC("insr"), FourCC("updt"), FourCC("dele"), FourCC("cust")})
        if (code == database) return true;
    return false;
}

// The data source without its password.
void AppendDataSource(const TSourceSpecification& source, CText& out) {
    CText host, user, database, deploymentUser;
    source.GetHost(host);
    source.GetUser(user);
    source.GetDatabase(database);
    source.GetDeploymentUser(deploymentUser);
    out += Filled(kDataSource, {Raw(host), Raw(DataSourceLabel(source.GetDataSourceType(true))), Raw(user),
                                Raw(database), Raw(deploymentUser)});
}

void AppendHtmlSections(TQuerySpecification& action, CText& out) {
    CText results, error, none;
    action.GetResultsHtml(results);
    action.GetErrorHtml(error);
    action.GetNoResultsHtml(none);
    out += kHtmlListStart;
    if (action.GetTypeCode() != FourCC("asgn")) AppendHtmlSection(kResultHtml, results, out);
    AppendHtmlSection(kErrorHtml, error, out);
    AppendHtmlSection(kNoResultHtml, none, out);
    if (HasDataSourceLine(action.GetTypeCode()))
        AppendDataSource(static_cast<TSourceSpecification&>(action), out);
    out += kHtmlListEnd;
}

// The template with every name placeholder set to the action's name and the label placeholder filled.
CText Named(const char* templateText, const TQuerySpecification& action) {
    // The label goes in before the name. With the action name "a___b" the reverse order would put
    // another placeholder ahead of the real one, in the link target, and the label would land
    // there.
    CText text = Filled(templateText, {Raw(TypeLabelOf(action))});
    CText name;
    action.GetName(name);
    text.ReplaceAll(kNamePlaceholder, ViewOf(name), true);
    return text;
}

}  // namespace

TQueryDocs::~TQueryDocs() {
    // Only document_ was obtained from the server state, so only it is given back;
    // currentDocument_ is the request's and is left alone. The server state must therefore outlive
    // this object.
    if (document_ != nullptr && serverState_ != nullptr) serverState_->ReleaseApplicationDocument(document_);
}

int16_t TQueryDocs::Load(const CText& fileName, TRequestContext* context) {
    TEngineRequestContext* request = EngineContext(context);
    if (request == nullptr) return kNoDocument;
    // Stored before the document is fetched, because the destructor needs it to release the
    // document, including one that is rejected below as run-only.
    serverState_ = &request->GetEngineServerState();
    TQueryDocument* document = nullptr;
    if (fileName.IsEmpty()) {
        currentDocument_ = request->GetCurrentDocument();
        document = currentDocument_;
    } else {
        document_ = serverState_->GetApplicationDocument(fileName, context);
        document = document_;
    }
    if (document == nullptr || document->IsRunOnly()) return kNoDocument;
    // Set only on success. For the running document it stays empty, so the page's top heading is
    // empty too.
    fileName_ = fileName;
    return 0;
}

void TQueryDocs::ReplacePlaceholder(CText& text, const char* placeholder, const CText& value, int32_t n) {
    // Works on a copy, so the caller's value is unchanged. Only the angle brackets are replaced
    // and an ampersand passes through; entities in the value therefore still show as their
    // characters.
    CText escaped(value);
    escaped.ReplaceAll(">", "&gt;", true);
    escaped.ReplaceAll("<", "&lt;", true);
    text.ReplaceNth(placeholder, Chars(escaped), n, true);
}

void TQueryDocs::OperatorText(uint32_t code, const CText& operatorText, CText& out) {
    out += "<CENTER>";
    // The given text is the default and the table overrides it: "iseq" shows "=" whatever text
    // came with it. Neither is escaped, since the table already holds entities.
    const char* text = Chars(operatorText);
    for (const OperatorName& entry : kOperators)
        if (entry.code == code) text = entry.text;
    out += text;
    out += "</CENTER>";
}

void TQueryDocs::WriteHeader(CText& output) const {
    const TQueryDocument& document = *(document_ != nullptr ? document_ : currentDocument_);
    CText comment, version, author, title;
    document.GetComment(comment);
    document.GetVersion(version);
    document.GetAuthor(author);
    document.GetTitle(title);
    output += Filled(kHeader, {Escaped(fileName_), Escaped(title), Escaped(author), Escaped(version),
                               Raw(document.IsDebugEnabled() ? "on" : "off"), Escaped(comment)});
}

void TQueryDocs::WriteIndexLine(const TQuerySpecification& action, CText& output) const {
    output += kIndexStart;
    // The walk starts at the action itself and stops below the root, so an action directly under
    // the root gets one indent and one inside a group there gets two. Containers, Elseif and Else
    // add none, so an Elseif held by an If lines up with that If.
    for (const ActionTreeNode* node = action.GetTreeNode(); node != nullptr && !node->IsRoot();
         node = node->parent) {
        const TQuerySpecification* step = node->specification;
        const bool counted = step != nullptr && !IsContainer(step) && step->GetTypeCode() != FourCC("elif") &&
                             step->GetTypeCode() != FourCC("else");
        if (counted) output += kIndent;
    }
    output += Named(kIndexLink, action);
}

void TQueryDocs::WriteSection(TQuerySpecification& action, CText& output) const {
    // Built apart from output so that the replacement below reaches only this action's heading and
    // settings. The HTML texts come after it and do their own escaping.
    CText section = Named(kSectionHeading, action);
    if (action.GetPushFlag() != 0) section += kPush;
    AppendTables(action, section);
    // Meta tags in names and settings show literally.
    section.ReplaceAll("<@", "<<TT>@</TT>", true);
    output += section;
    AppendHtmlSections(action, output);
    CText comment;
    action.GetComment(comment);
    output += Filled(kComment, {Escaped(comment)});
}

void TQueryDocs::WriteDocumentation(CText& output) const {
    const TQueryDocument* document = document_ != nullptr ? document_ : currentDocument_;
    if (document == nullptr) return;
    WriteHeader(output);
    ActionTreeNode* root = document->GetRootNode();
    if (root == nullptr) return;
    // The index needs its own pass because its lines all come before the first section. Both
    // passes use the same walk and the same filter, so each index link has a section to lead to.
    for (ActionTreeNode* node = root; node != nullptr; node = NextSpecificationInTree(node, root))
        if (node->specification != nullptr && !IsContainer(node->specification))
            WriteIndexLine(*node->specification, output);
    for (ActionTreeNode* node = root; node != nullptr; node = NextSpecificationInTree(node, root))
        if (node->specification != nullptr && !IsContainer(node->specification))
            WriteSection(*node->specification, output);
}
