/*
 * Rewrites a document of an earlier format in place, so that the old jump and end-of-run nodes
 * become If, Branch and stop actions and the assignments held inside actions become actions of
 * their own. Convert runs the passes in a fixed order: the text pass converts the properties and
 * collects jumps_ and endActions_, and the later passes work through those lists and the tree. New
 * actions enter the tree through InsertBefore, InsertAfter and ReplaceAction. The first and last
 * of these also call Retarget, so that the jumps in jumps_ follow a target whose place is taken by
 * an action of another name.
 */
#include "model/convert/DocumentConverter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/CharacterBoundary.h"
#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/MetaTagQuoting.h"
#include "model/ModelStatus.h"
#include "model/OperatorText.h"
#include "model/QueryDocument.h"
#include "model/SearchEngine.h"
#include "model/SpecificationFactory.h"
#include "model/convert/MetaTagConverter.h"
#include "model/convert/TagRewriteRules.h"
#include "model/specs/AssignSpecification.h"
#include "model/specs/ConditionRows.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/JumpNodeSpecifications.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "model/specs/SearchSpecification.h"
#include "model/specs/SourceSpecification.h"

namespace {

// MakeUniqueName cuts names so that suffix and digits still fit within this limit.
constexpr uint32_t kMaxNameBytes = 31;
// The status by which FirstProperty and NextProperty end the walk; any other status but 0 is a
// failure.
constexpr int16_t kEndOfProperties = -1;

// A column reference by number in an assignment now reads the last row of the action's result set.
constexpr const char* kColumnReferencePattern = "<@COL[[:space:]]+([0-9]+)[[:space:]]*>";
// \1 is the number the pattern captured: <@COL 3> becomes <@VAR resultSet[<@NUMROWS
// ARRAY=resultSet>, 3]>.
constexpr const char* kLastRowReference = "<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, \\1]>";

bool IsOneOf(uint32_t code, std::initializer_list<uint32_t> codes) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Empty for an action that is no control-flow node, as well as for a jump without a target.
CText TargetOf(const TQuerySpecification& action) {
    CText target;
    if (const auto* jump = dynamic_cast<const TControlFlowSpecification*>(&action))
        jump->GetTargetName(target);
    return target;
}

// The comparison of a jump node; empty for any other action.
ComparisonRecord ComparisonOf(const TQuerySpecification& action) {
    ComparisonRecord comparison{};
    if (const auto* jump = dynamic_cast<const TControlFlowSpecification*>(&action))
        jump->GetComparison(comparison);
    return comparison;
}

// A goto counts as a jump only when it names a target. IsEndOfRunNode takes the goto without one,
// so no goto falls into both lists.
bool IsJumpNode(const TQuerySpecification& action) {
    const uint32_t code = action.GetTypeCode();
    return IsOneOf(code, {FourCC("brtr"), FourCC("brfa")}) ||
           (code == FourCC("goto") && !TargetOf(action).IsEmpty());
}

bool IsEndOfRunNode(const TQuerySpecification& action) {
    const uint32_t code = action.GetTypeCode();
    return code == FourCC("stop") || (code == FourCC("goto") && TargetOf(action).IsEmpty());
}

bool IsDatabaseAction(uint32_t code) {
    return IsOneOf(code, {FourCC("cust"), FourCC("bgnt"), FourCC("igrp"), FourCC("dele"), FourCC("sgrp"),
                          FourCC("insr"), FourCC("srch"), FourCC("updt")});
}

bool IsExternalAction(uint32_t code) {
    return IsOneOf(code, {FourCC("adll"), FourCC("aevt"), FourCC("jvvt")});
}

CText Trimmed(const CText& text) {
    CText trimmed(text);
    trimmed.TrimTrailingWhitespace();
    return trimmed;
}

// Trims first, so texts of nothing but whitespace count as empty. MoveAssignments puts the
// assignment action in the place of such an action instead of keeping an empty one beside it.
bool IsEmptyResultsAction(const TQuerySpecification& action) {
    CText results, noResults, error;
    action.GetResultsHtml(results);
    action.GetNoResultsHtml(noResults);
    action.GetErrorHtml(error);
    return action.GetTypeCode() == FourCC("null") && Trimmed(results).IsEmpty() &&
           Trimmed(noResults).IsEmpty() && Trimmed(error).IsEmpty();
}

bool HasAssignments(const TQuerySpecification& action) {
    CGlobalAssignmentArray pairs;
    action.GetAssignments(pairs);
    return pairs.GetCount() > 0;
}

// strnlen stops at size, so a field filled to its last byte, with no terminating zero, is not read
// past its end.
CText FieldText(const char* field, size_t size) {
    CText text;
    text.Assign(field, static_cast<uint32_t>(strnlen(field, size)));
    return text;
}

// The four-letter code of a comparison's operator field, lower-cased as the run-time test reads it;
// empty when there is no operator.
CText OperatorCode(const CText& field) {
    // "ISEQ" gives "iseq"; "NONE" gives the empty text, the same as a blank field.
    CText code = CutAtCharacterBoundary(field, 4);
    code.MakeLower();
    return code == CText("none") ? CText() : code;
}

bool IsComparisonCode(const CText& code) {
    return code.GetCharacterCount() == 4 &&
           IsOneOf(code.ToFourCC(), {FourCC("iseq"), FourCC("isnt"), FourCC("gthn"), FourCC("gteq"),
                                     FourCC("lthn"), FourCC("lteq")});
}

// What a jump node does at run time, by its class and its operator.
enum class JumpBehaviour { kAlways, kNever, kWhenHolds, kWhenFails };

// The two conditional classes mirror each other. Without an operator the test counts as true, so
// brtr jumps and brfa does not; with an unknown operator it counts as false, so brtr does not jump
// and brfa does. Only a known comparison leaves the decision to run time.
JumpBehaviour BehaviourOf(const TQuerySpecification& jump) {
    const ComparisonRecord comparison = ComparisonOf(jump);
    const CText code = OperatorCode(FieldText(comparison.operatorCode, sizeof comparison.operatorCode));
    const bool compares = IsComparisonCode(code);
    switch (jump.GetTypeCode()) {
        case FourCC("brtr"):
            if (code.IsEmpty()) return JumpBehaviour::kAlways;
            return compares ? JumpBehaviour::kWhenHolds : JumpBehaviour::kNever;
        case FourCC("brfa"):
            if (code.IsEmpty()) return JumpBehaviour::kNever;
            return compares ? JumpBehaviour::kWhenFails : JumpBehaviour::kAlways;
        default:
            // A goto ignores an equality test and jumps regardless; only the four ordering
            // operators make it conditional.
            if (code.IsEmpty() || code == CText("iseq") || code == CText("isnt"))
                return JumpBehaviour::kAlways;
            return compares ? JumpBehaviour::kWhenHolds : JumpBehaviour::kNever;
    }
}

// The text with every character that has a meaning in a regular expression escaped.
CText RegexLiteral(const CText& text) {
    // "a.b" becomes "a\.b", so a variable name put into a search pattern matches only itself.
    CText literal;
    for (uint32_t i = 0; i < text.GetCharacterCount(); ++i) {
        const char c = text.GetText()[i];
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) literal.AppendChar('\\');
        literal.AppendChar(c);
    }
    return literal;
}

// FindFirst answers 0 for a match; without one the text is left untouched.
void RewriteColumnReferences(CText& text) {
    CSearchEngine engine(CText(kColumnReferencePattern), true, true);
    engine.SetReplacement(CText(kLastRowReference));
    CTextMatch match;
    if (engine.FindFirst(match, text, 0) != 0) return;
    engine.ReplaceAll(match);
    engine.GetText(text);
}

bool SameLogin(const DataSourceRecord& a, const DataSourceRecord& b) {
    return a.host == b.host && a.dataSourceName == b.dataSourceName && a.database == b.database &&
           a.user == b.user && a.password == b.password;
}

// An action's own record survives only if it names a kind of its own and differs from the
// document's in at least one login field; otherwise the document's record takes its place.
bool KeepOwnDataSource(const DataSourceRecord& docRecord, const DataSourceRecord& own) {
    return own.kind != kDefaultDataSourceKind && !SameLogin(docRecord, own);
}

// Both records pass through here before SameLogin compares them. A blank source name is filled
// from the database for FMPm and from the host for other kinds, so a record that leaves the name
// blank still equals one that spells out the same name.
void NormaliseRecord(DataSourceRecord& record) {
    if (record.dataSourceName.IsEmpty()) {
        record.dataSourceName = record.kind == FourCC("FMPm") ? record.database : record.host;
    }
    record.deploymentUser = record.user;
    record.deploymentPassword = record.password;
    record.deploymentDbmsUser = record.dbmsUser;
    record.deploymentDbmsPassword = record.dbmsPassword;
    record.deploymentDatabaseUser = record.databaseUser;
    record.deploymentDatabasePassword = record.databasePassword;
}

// The link in node's parent's child list that points at node; null when there is none.
ActionTreeNode** LinkTo(ActionTreeNode* node) {
    // Returning the address of the link lets callers treat a first child and a later sibling
    // alike. The node must have a parent, since its child list is where the search starts.
    ActionTreeNode** link = &node->parent->firstChild;
    while (*link != nullptr && *link != node) link = &(*link)->nextSibling;
    return *link == node ? link : nullptr;
}

// Links node into the child list at link, under parent.
void LinkAt(ActionTreeNode** link, ActionTreeNode* parent, ActionTreeNode* node) {
    node->parent = parent;
    // Read before the link is overwritten; otherwise the siblings that follow would drop out of
    // the list.
    node->nextSibling = *link;
    *link = node;
}

}  // namespace

// During the conversion spec is first the old jump and later the Branch that replaced it, so both
// classes are handled. It is null once a jump has been removed, and the name then comes back
// empty.
void V2Branch::GetTargetName(CText& name) const {
    name.Clear();
    if (spec == nullptr) return;
    if (auto* branch = dynamic_cast<TBranchSpecification*>(spec)) {
        name = branch->DestinationAction();
    } else if (auto* jump = dynamic_cast<TControlFlowSpecification*>(spec)) {
        jump->GetTargetName(name);
    }
}

void V2Branch::SetTargetName(const CText& name) {
    if (spec == nullptr) return;
    if (auto* branch = dynamic_cast<TBranchSpecification*>(spec)) {
        branch->DestinationAction() = name;
    } else if (auto* jump = dynamic_cast<TControlFlowSpecification*>(spec)) {
        jump->SetTargetName(&name);
    }
}

CV3DocumentConverter::CV3DocumentConverter(MessageQueue* queue) : CConverter(queue) {}

CV3DocumentConverter::~CV3DocumentConverter() = default;

// Returns 0 for a null document, -100 for one already in the current format, or the status that
// stopped the text pass. On such a stop the texts and data sources changed so far stay changed,
// and the later passes do not run. The lists are cleared first, because they point into the
// document converted before.
int32_t CV3DocumentConverter::Convert(TQueryDocument* document) {
    document_ = document;
    uniqueNameCounter_ = 0;
    endActions_.clear();
    jumps_.clear();
    if (document == nullptr) return 0;
    if (document->GetVersionNumber() == kCurrentFormat) return -100;

    CV3TagsConverter tags(Messages());
    // This pass must come first, as it fills the lists the next ones read. Jumps and end nodes
    // give up their assignments before MoveAssignments, which would otherwise place them after the
    // node. ConvertJumps deletes the old jumps, so it follows the passes that read them. The
    // document's data source is cleared last, once the database actions have their records.
    const int32_t status = ConvertTexts(tags);
    if (status != 0) return status;
    ConvertEndOfRunNodes();
    MoveJumpAssignments();
    MoveAssignments();
    ConvertJumps();
    ClearDefaultDataSource();
    return 0;
}

// The tree keeps its shape during this pass; it only changes texts and records and notes the
// actions to replace. The document's record is built once, before the walk, and handed to each
// database action.
int32_t CV3DocumentConverter::ConvertTexts(CV3TagsConverter& tags) {
    DataSourceRecord docRecord;
    BuildDataSourceRecord(docRecord);
    ActionTreeNode* root = document_->GetRootNode();
    for (ActionTreeNode* node = root; node != nullptr; node = NextSpecificationInTree(node, root)) {
        TQuerySpecification* action = node->specification;
        if (action == nullptr) continue;
        if (IsJumpNode(*action)) {
            jumps_.emplace_back(action);
        } else if (IsEndOfRunNode(*action)) {
            endActions_.push_back(action);
        } else if (IsDatabaseAction(action->GetTypeCode())) {
            GiveDataSource(*action, docRecord);
        }
        const int32_t status = ConvertProperties(*action, tags);
        if (status != 0) return status;
    }
    return 0;
}

int32_t CV3DocumentConverter::ConvertProperties(TQuerySpecification& action, CV3TagsConverter& tags) {
    auto* search = IsOneOf(action.GetTypeCode(), {FourCC("srch"), FourCC("insr"), FourCC("updt")})
                       ? dynamic_cast<TSearchSpecification*>(&action)
                       : nullptr;
    CSearchColumnArray columns;
    if (search != nullptr) search->GetSelectColumns(columns);
    // The same tags converter serves every action, so null is set on purpose: it stops the columns
    // of an earlier search from applying to this action.
    tags.SetColumnList(search != nullptr ? &columns : nullptr);
    tags.SetActionName(action.Name());

    int32_t id = 0, row = 0;
    for (int16_t status = action.FirstProperty(id, row); status != kEndOfProperties;
         status = action.NextProperty(id, row)) {
        // The loop condition has already taken out the normal end, so a non-zero status here is a
        // real failure and ends the whole conversion.
        if (status != 0) return status;
        CText text;
        if (action.GetProperty(text, id, row) != 0 || text.IsEmpty()) continue;
        tags.Convert(text);
        // A fixed field too short for the converted text keeps the old one; the user learns which.
        if (action.SetProperty(text, id, row) != model_status::kOk) {
            char message[96];
            std::snprintf(message, sizeof message,
                          "Property %d, row %d: the converted text does not fit; the old text was kept", id,
                          row);
            ReportMessage(conversion_message::kFieldNotConverted, message, id, action.Name());
        }
    }
    return 0;
}

// Leaves the action alone when it is no source action or has no record. The comparison uses a
// normalised copy, because docRecord was normalised when it was built.
void CV3DocumentConverter::GiveDataSource(TQuerySpecification& action, const DataSourceRecord& docRecord) {
    auto* source = dynamic_cast<TSourceSpecification*>(&action);
    DataSourceRecord* own = action.GetDataSourceRecord();
    if (source == nullptr || own == nullptr) return;
    DataSourceRecord normalised = *own;
    NormaliseRecord(normalised);
    source->SetDataSourceRecord(KeepOwnDataSource(docRecord, normalised) ? normalised : docRecord);
}

void CV3DocumentConverter::BuildDataSourceRecord(DataSourceRecord& record) const {
    if (document_ == nullptr) return;
    const TQueryDocument& d = *document_;
    record.kind = d.GetHostType();
    d.GetHost(record.host);
    d.GetDatabase(record.database);
    d.GetDataSourceName(record.dataSourceName);
    d.GetUser(record.user);
    d.GetPassword(record.password);
    // Only this kind has the extra DBMS and database logins; for other kinds those fields stay as
    // they were in the record passed in.
    if (record.kind == FourCC("dal ")) {
        d.GetDbms(record.dbms);
        d.GetDbmsUser(record.dbmsUser);
        d.GetDbmsPassword(record.dbmsPassword);
        d.GetDatabaseUser(record.databaseUser);
        d.GetDatabasePassword(record.databasePassword);
    }
    NormaliseRecord(record);
}

// The stop action takes over nothing but the name, so the node's HTML and assignments are first
// moved into actions of their own; they would be lost when the node is deleted.
void CV3DocumentConverter::ConvertEndOfRunNodes() {
    for (TQuerySpecification* end : endActions_) {
        TQuerySpecification* stop = NewAction(FourCC("stop"), end->Name());
        TQuerySpecification* html = MakeHtmlAction(*end);
        const Assignment assignment = MakeAssignAction(*end, false);
        // Each one goes directly before the end node, so the array order becomes the run order.
        // Jumps to the node move to the first one inserted and stay there: with both HTML and
        // assignments on "Done", a jump to "Done" ends up at "Done_HTML", followed by
        // "Done_Assigns" and "Done".
        for (TQuerySpecification* before : {html, assignment.first, assignment.second}) {
            if (before != nullptr) InsertBefore(end, before);
        }
        ReplaceAction(end, stop);
    }
}

// The If and Branch actions made later carry neither HTML nor assignments, so both are moved out
// here. They stand before the jump, since whatever follows a jump is skipped when it is taken.
void CV3DocumentConverter::MoveJumpAssignments() {
    for (V2Branch& jump : jumps_) {
        TQuerySpecification* spec = jump.spec;
        if (TQuerySpecification* html = MakeHtmlAction(*spec)) InsertBefore(spec, html);
        const Assignment assignment = MakeAssignAction(*spec, false);
        if (assignment.first == nullptr) continue;
        // Must be checked before the insertion, which deletes the new action when the jump has no
        // place beside it.
        if (ConditionUsesAssignedNames(*spec, *assignment.first)) {
            ReportMessage(conversion_message::kConditionUsesAssignments,
                          "Branch conditions use variables altered in assignments now performed _before_ "
                          "conditions",
                          0, spec->Name());
        }
        InsertBefore(spec, assignment.first);
        if (assignment.second != nullptr) InsertBefore(spec, assignment.second);
    }
}

// Here the assignments follow their action, because they may read its results. Jumps to the action
// keep their target and so still run it first.
void CV3DocumentConverter::MoveAssignments() {
    ActionTreeNode* root = document_->GetRootNode();
    for (ActionTreeNode* node = root; node != nullptr; node = NextSpecificationInTree(node, root)) {
        TQuerySpecification* action = node->specification;
        // The root stays as it is: nothing can stand beside it.
        if (action == nullptr || node->IsRoot() || action->GetTypeCode() == FourCC("asgn") ||
            !HasAssignments(*action)) {
            continue;
        }
        const uint32_t code = action->GetTypeCode();
        const Assignment assignment =
            MakeAssignAction(*action, IsExternalAction(code) || IsDatabaseAction(code));
        if (IsEmptyResultsAction(*action)) {
            // Taking over the old name keeps the jumps to it valid, and ReplaceAction then has
            // nothing to retarget.
            assignment.first->SetName(action->Name());
            ReplaceAction(action, assignment.first);
        } else {
            InsertAfter(action, assignment.first);
        }
        // The purge goes behind the assignments, giving the order action, assignments, purge.
        if (assignment.second != nullptr) InsertAfter(assignment.first, assignment.second);
        node = NodeOf(assignment.first);
    }
}

// A conditional jump "Check" that jumps when its test holds becomes "If_Check" with the containers
// "If_Check_true" and "If_Check_false", and a Branch named "Check" inside the first. One that
// jumps when the test fails has its Branch in the second. An unconditional jump becomes just the
// Branch.
void CV3DocumentConverter::ConvertJumps() {
    for (V2Branch& jump : jumps_) {
        TQuerySpecification* spec = jump.spec;
        if (spec == nullptr) continue;
        const JumpBehaviour behaviour = BehaviourOf(*spec);
        if (behaviour == JumpBehaviour::kNever) {
            // Nothing happens where the node stood; an empty Results action keeps its name for the jumps
            // that go to it.
            CText message("The jump ");
            message += spec->Name();
            message += " could never be taken and was removed.";
            ReportMessage(conversion_message::kJumpNeverTaken, message.GetText(), 0, spec->Name());
            // ReplaceAction deletes spec, while later Retarget calls go through jumps_ again and
            // must not reach it.
            jump.spec = nullptr;
            ReplaceAction(spec, NewAction(FourCC("null"), spec->Name()));
            continue;
        }
        TQuerySpecification* branch = MakeBranchAction(*spec);
        // From here on Retarget has to change the new Branch, since the old jump is about to be
        // deleted.
        jump.spec = branch;
        if (behaviour == JumpBehaviour::kAlways) {
            ReplaceAction(spec, branch);
            continue;
        }
        TQuerySpecification* ifAction = MakeIfAction(*spec);
        TQuerySpecification* whenTrue = NewAction(FourCC("cntr"), CText());
        TQuerySpecification* whenFalse = NewAction(FourCC("cntr"), CText());
        ifAction->SetParentName(spec->ParentName());
        whenFalse->SetName(MakeUniqueName(ifAction->Name(), "_false"));
        whenTrue->SetName(MakeUniqueName(ifAction->Name(), "_true"));
        for (TQuerySpecification* container : {whenTrue, whenFalse}) {
            container->SetParentName(ifAction->Name());
            AppendChildNode(NodeOf(ifAction), NodeOf(container));
        }
        TQuerySpecification* holder = behaviour == JumpBehaviour::kWhenHolds ? whenTrue : whenFalse;
        branch->SetParentName(holder->Name());
        AppendChildNode(NodeOf(holder), NodeOf(branch));
        // The If has another name than the old jump, so this also points jumps to the old name at
        // the If. Without that they would enter at the Branch inside the container and skip the
        // test.
        ReplaceAction(spec, ifAction);
    }
}

// Must run after ConvertTexts, which reads these same fields to build the record it gives to the
// actions.
void CV3DocumentConverter::ClearDefaultDataSource() {
    const CText empty;
    document_->SetDataSourceName(empty);
    document_->SetHost(empty);
    document_->SetDatabase(empty);
    document_->SetUser(empty);
    document_->SetPassword(empty);
    document_->SetDbms(empty);
    document_->SetDbmsUser(empty);
    document_->SetDbmsPassword(empty);
    document_->SetDatabaseUser(empty);
    document_->SetDatabasePassword(empty);
    document_->SetHostType(kDefaultDataSourceKind);
}

// Cuts the name, not the suffix: a 31-byte name with "_Assigns" keeps 23 bytes plus the 8 of the
// suffix. If the result is taken, the end gives way to a number, so "Home_HTML" may become
// "Home_HTML1". The counter runs on through the whole conversion, so numbers do not restart for
// each name.
CText CV3DocumentConverter::MakeUniqueName(const CText& name, const char* suffix) {
    const uint32_t suffixLength = static_cast<uint32_t>(std::strlen(suffix));
    CText base = CutAtCharacterBoundary(name, kMaxNameBytes - suffixLength);
    base += suffix;
    CText candidate = base;
    while (document_->FindNodeByName(candidate, nullptr) != EndNode()) {
        CText digits;
        digits.AppendLong(++uniqueNameCounter_);
        candidate = CutAtCharacterBoundary(base, kMaxNameBytes - digits.GetCharacterCount());
        candidate += digits;
    }
    return candidate;
}

// The caller must place the result: it has an owner in the tree only after an insertion or a
// replacement.
TQuerySpecification* CV3DocumentConverter::NewAction(uint32_t typeCode, const CText& name) {
    TQuerySpecification* action = CreateSpecification(typeCode);
    action->SetName(name);
    action->SetDocument(document_);
    return action;
}

// Null when there is nothing to carry over. Unlike IsEmptyResultsAction this does not trim, so a
// text of mere whitespace still gets an action. The texts are copied; the old action keeps its own
// until it is deleted.
TQuerySpecification* CV3DocumentConverter::MakeHtmlAction(const TQuerySpecification& action) {
    CText results, noResults, error;
    action.GetResultsHtml(results);
    action.GetNoResultsHtml(noResults);
    action.GetErrorHtml(error);
    if (results.IsEmpty() && noResults.IsEmpty() && error.IsEmpty()) return nullptr;
    TQuerySpecification* html = NewAction(FourCC("null"), MakeUniqueName(action.Name(), "_HTML"));
    html->SetResultsHtml(results);
    html->SetNoResultsHtml(noResults);
    html->SetErrorHtml(error);
    return html;
}

// Returns the assignment action and, after it, the purge action or null; both are null when there
// are no assignments. A non-null second therefore implies a non-null first. The new actions are
// not yet in the tree.
CV3DocumentConverter::Assignment CV3DocumentConverter::MakeAssignAction(TQuerySpecification& action,
                                                                        bool rewriteColumns) {
    CGlobalAssignmentArray pairs;
    action.GetAssignments(pairs);
    if (pairs.GetCount() == 0) return {nullptr, nullptr};
    auto* assign = static_cast<TAssignSpecification*>(
        NewAction(FourCC("asgn"), MakeUniqueName(action.Name(), "_Assigns")));
    CV3TagsConverter tags(Messages());
    tags.SetActionName(action.Name());
    CText assignTags;
    bool purge = false;
    CText purgeValue;
    for (uint32_t i = 0; i < pairs.GetCount(); ++i) {
        CText name = pairs.GetAt(i)->name;
        CText value = pairs.GetAt(i)->value;
        CText key = Trimmed(name);
        key.MakeLower();
        // This name stands for the results gathered so far, not for a variable, so it turns into a
        // purge followed by the value: "Hello" gives <@PURGERESULTS>Hello. With several such pairs
        // the last value wins.
        if (key == CText("doc$results")) {
            purge = true;
            purgeValue = value;
            continue;
        }
        // Only warns; the assignment is still converted below.
        if (key.GetCharacterCount() >= 4 && key.BeginsWithNoCase("sys$", 4)) {
            CText message("Assignment to system variable ");
            message += name;
            message += " encountered in action ";
            message += action.Name();
            message += ". Such assignments now require that the user-scope configPasswd ";
            message += "configuration variable be set properly in order to work upon execution. ";
            message += "See Appendix C of the User's Guide for more information.";
            ReportMessage(conversion_message::kSystemVariableAssigned, message.GetText(), 0, assign->Name());
        }
        tags.Convert(name);
        tags.Convert(value);
        // Set for database and external actions, whose column references would otherwise be read
        // in a separate action with no current row of its own.
        if (rewriteColumns) {
            RewriteColumnReferences(name);
            RewriteColumnReferences(value);
        }
        RenameOldScopeVariables(name);
        auto* item = new TAssignItem();
        WriteTextField(item->name, 128, name);
        item->value = value;
        std::strcpy(item->scope, "Default");
        assign->GetAssignItems().Add(item);
        // The same assignment is written a second time as a tag in the Results HTML, so a change
        // to how items are built must be made to the tags as well.
        CText operand(value);
        QuoteCalcOperand(operand);
        assignTags += "<@ASSIGN NAME=";
        assignTags += name;
        assignTags += " VALUE=";
        assignTags += operand;
        assignTags += ">";
    }
    assign->SetResultsHtml(assignTags);
    // Without this the action would still make the assignments itself, and MoveAssignments would
    // find them and convert them again.
    action.SetAssignments(CGlobalAssignmentArray());
    if (!purge) return {assign, nullptr};
    TQuerySpecification* purgeAction = NewAction(FourCC("null"), MakeUniqueName(action.Name(), "_Purge"));
    CText purgeHtml("<@PURGERESULTS>");
    purgeHtml += purgeValue;
    purgeAction->SetResultsHtml(purgeHtml);
    return {assign, purgeAction};
}

// Describes one test twice, as a condition row and as the condition text, and both must say the
// same.
TQuerySpecification* CV3DocumentConverter::MakeIfAction(const TQuerySpecification& jump) {
    const ComparisonRecord comparison = ComparisonOf(jump);
    CText ifName("If_");
    ifName += jump.Name();
    auto* ifAction = static_cast<TIfSpecification*>(NewAction(FourCC("if  "), MakeUniqueName(ifName, "")));

    CV3TagsConverter tags(Messages());
    tags.SetActionName(jump.Name());
    CText left = FieldText(comparison.left, sizeof comparison.left);
    CText right = FieldText(comparison.right, sizeof comparison.right);
    CText operatorField = FieldText(comparison.operatorCode, sizeof comparison.operatorCode);
    tags.Convert(left);
    MoveTrailingWildcard(left);
    tags.Convert(right);
    MoveTrailingWildcard(right);
    tags.Convert(operatorField);
    CText code = OperatorCode(operatorField);
    // Comparing with nothing becomes a test for emptiness, so iseq with a blank right side turns
    // into iemp and isnt into nemp.
    if (right.IsEmpty() && code == CText("iseq")) code = "iemp";
    if (right.IsEmpty() && code == CText("isnt")) code = "nemp";

    ExpressionInfoRecord row{};
    WriteTextField(row.left, sizeof row.left, left);
    WriteTextField(row.operatorCode, sizeof row.operatorCode, code);
    WriteTextField(row.right, sizeof row.right, right);
    TExpressionInfoArray rows;
    rows.Add(row);
    ifAction->SetConditionRows(&rows);

    CText leftOperand(left);
    QuoteCalcOperand(leftOperand);
    CText& condition = ifAction->ConditionText();
    if (code == CText("iemp") || code == CText("nemp")) {
        // iemp gives (!LEN(left)), true for an empty value, and nemp gives (LEN(left)), true for
        // any other. The right side is blank in both cases and is left out.
        condition = code == CText("iemp") ? "(!LEN(" : "(LEN(";
        condition += leftOperand;
        condition += "))";
    } else {
        CText rightOperand(right);
        QuoteCalcOperand(rightOperand);
        condition = "(";
        condition += leftOperand;
        condition += OperatorText(code.GetText());
        condition += rightOperand;
        condition += ")";
    }
    return ifAction;
}

// Keeps the jump's name, so jumps to an unconditional one need no change. The target is read at
// the time of the call and thus includes earlier retargeting. An old jump holds no file, so that
// field is cleared.
TQuerySpecification* CV3DocumentConverter::MakeBranchAction(const TQuerySpecification& jump) {
    auto* branch = static_cast<TBranchSpecification*>(NewAction(FourCC("bran"), jump.Name()));
    branch->SetParentName(jump.ParentName());
    branch->DestinationAction() = TargetOf(jump);
    branch->DestinationFile().Clear();
    branch->SetReturnFlag(0);
    return branch;
}

bool CV3DocumentConverter::ConditionUsesAssignedNames(const TQuerySpecification& jump,
                                                      TQuerySpecification& assign) const {
    const ComparisonRecord comparison = ComparisonOf(jump);
    const CText left = FieldText(comparison.left, sizeof comparison.left);
    const CText right = FieldText(comparison.right, sizeof comparison.right);
    if (left.IsEmpty() || right.IsEmpty()) return false;
    TAssignItemArray& items = static_cast<TAssignSpecification&>(assign).GetAssignItems();
    for (uint32_t i = 0; i < items.GetCount(); ++i) {
        const TAssignItem* item = items.GetAt(i);
        // The name must be followed by optional quotes and then by > or whitespace: "count" is
        // found in <@GLOBAL 'count'> but not in <@GLOBAL counter>.
        CText pattern("@GLOBAL([[:space:]]*)([']*");
        pattern += RegexLiteral(FieldText(item->name, sizeof item->name));
        pattern += "[']*[>[:space:]])";
        CSearchEngine engine(pattern, true, true);
        CTextMatch match;
        if (engine.FindFirst(match, left, 0) == 0 || engine.FindFirst(match, right, 0) == 0) return true;
    }
    return false;
}

// Creates the node on first use; later calls return the same one, so an action does not get two.
ActionTreeNode* CV3DocumentConverter::NodeOf(TQuerySpecification* action) {
    if (action->GetTreeNode() == nullptr) action->SetTreeNode(new ActionTreeNode(action));
    return action->GetTreeNode();
}

// The node of a new action placed beside existing, unlinked and ready to link; null (and the action
// deleted) when existing has no place beside it.
ActionTreeNode* CV3DocumentConverter::DetachedNodeBeside(TQuerySpecification* existing,
                                                         TQuerySpecification* action) {
    ActionTreeNode* at = existing->GetTreeNode();
    if (at == nullptr || at->IsRoot()) {
        delete action;
        return nullptr;
    }
    action->SetParentName(existing->ParentName());
    ActionTreeNode* node = NodeOf(action);
    // An action that already stands somewhere is taken out first, so it is moved and not linked in
    // two places.
    DetachNode(node);
    return node;
}

// Jumps to existing now go to the inserted action, so that they run it too before reaching
// existing.
void CV3DocumentConverter::InsertBefore(TQuerySpecification* existing, TQuerySpecification* action) {
    ActionTreeNode* node = DetachedNodeBeside(existing, action);
    if (node == nullptr) return;
    ActionTreeNode* at = existing->GetTreeNode();
    LinkAt(LinkTo(at), at->parent, node);
    Retarget(existing->Name(), action->Name());
}

void CV3DocumentConverter::InsertAfter(TQuerySpecification* existing, TQuerySpecification* action) {
    ActionTreeNode* node = DetachedNodeBeside(existing, action);
    if (node == nullptr) return;
    ActionTreeNode* at = existing->GetTreeNode();
    LinkAt(&at->nextSibling, at->parent, node);
}

// Takes ownership of action and, on success, deletes old, so callers must not use old afterwards.
// An action without a node slips into the old node, which also works at the root. One that brings
// its own subtree replaces the old node together with its children.
void CV3DocumentConverter::ReplaceAction(TQuerySpecification* old, TQuerySpecification* action) {
    ActionTreeNode* oldNode = old->GetTreeNode();
    // No replacement is possible: old has no place in the tree, or it is the root and the new
    // action has a node of its own. The new action is deleted and old stays.
    if (oldNode == nullptr || (oldNode->IsRoot() && action->GetTreeNode() != nullptr)) {
        DeleteActionTree(NodeOf(action));
        return;
    }
    // Copied, because old is gone by the time Retarget needs its name.
    const CText oldName = old->Name();
    action->SetParentName(old->ParentName());
    if (action->GetTreeNode() == nullptr) {
        // The new action takes the old one's node, and with it the old one's children.
        oldNode->specification = action;
        action->SetTreeNode(oldNode);
        delete old;
    } else {
        ActionTreeNode* node = action->GetTreeNode();
        DetachNode(node);
        // Links the new node in front of the old one while that is still in the list; once
        // detached, LinkTo could no longer find the place.
        LinkAt(LinkTo(oldNode), oldNode->parent, node);
        DetachNode(oldNode);
        DeleteActionTree(oldNode);
    }
    if (oldName != action->Name()) Retarget(oldName, action->Name());
}

// Changes only the jumps collected in jumps_, whether old or already converted. Removed jumps give
// an empty target and are passed over.
void CV3DocumentConverter::Retarget(const CText& from, const CText& to) {
    for (V2Branch& jump : jumps_) {
        CText target;
        jump.GetTargetName(target);
        if (!target.IsEmpty() && target == from) jump.SetTargetName(to);
    }
}
