/*
 * Turns the model of a new-record form into the actions that show the form, check its required
 * fields, insert the row and answer with a response page. Menu commands open the dialogs and HTML
 * windows that edit this model. CanBuildActions tests what a build relies on, and BuildActions
 * makes the actions in order, settling the names of SQL actions before the Insert and the response
 * read their results. The lists of field names and SQL action names run parallel to the form's
 * columns, so one index serves all three.
 */
#include "builders/RecordBuilderDocument.h"

#include "actions/ActionItem.h"
#include "browser/common/CatalogInfo.h"
#include "builders/BuilderActions.h"
#include "builders/ColumnInfo.h"
#include "builders/HTMLGenerator.h"
#include "builders/KeyOrder.h"
#include "builders/ModelTexts.h"
#include "builders/PageFormatDlg.h"
#include "builders/PageInfo.h"
#include "builders/RecordBuilderWindow.h"
#include "builders/resources/BuilderIds.h"
#include "controls/ButtonTitlesDlg.h"
#include "controls/QueryPartInfo.h"
#include "controls/RecordFields.h"
#include "foundation/TextArray.h"
#include "model/QueryDocument.h"
#include "model/TagIterator.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/SearchSpecification.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/OwnedDialog.h"
#include "platform/WindowMessages.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/DataSourceBrowserServices.h"
#include "shell/services/SnippetServices.h"

#include <QApplication>
#include <QSet>
#include <algorithm>
#include <functional>

namespace {

QString Quoted(QString name) {
    QuoteIdentifier(name);
    return name;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const char* QuoteFlag(bool quote) {
    return quote ? kRecordTrue : kRecordFalse;
}

// A fixed value whose column the request carries: entered as it stands, read from the SQL action's result
// or from the client and server values (the dates and times are the server's at insert time).
bool RequestCarries(const CNRFormColumnInfo& column) {
    // The last test is a range over the numeric order of the kinds, so a kind added between
    // kClientName and kMethod counts as carried. For a column the visitor fills, the fixed kind
    // does not matter.
    const int32_t kind = column.fixedValueKind;
    return column.userEnters != 0 || kind == kValueEntered || kind == kSqlStatement ||
           (kind >= kClientName && kind <= kMethod);
}

// Each column tag of the HTML in text order: its byte range, the column name it stands for (empty when it
// names none) and its ENCODING (empty when it has none). @COL counts the catalog's columns from 1;
// @COLUMN names one, qualified or not.
void ForEachColumnTag(const CText& html, const CTableInfo& table,
                      const std::function<void(int32_t start, int32_t length, const QString& column,
                                               const QString& encoding)>& visit) {
    CText text = html;
    CTagIterator tags(text);
    // The prefix goes in as the start of a tag name and comes back as the name found. That tells
    // the two cases below apart, and it is why the prefix is set again at the end of each pass.
    CText prefix("@COL"), first, second, third;
    while (tags.FindTagWithArguments(prefix, first, second, third)) {
        QString name;
        const QString tag = TextToString(prefix);
        const QString attribute = TextToString(first);
        if (SameName(tag, QStringLiteral("@COL"))) {
            bool number = false;
            const uint32_t position = attribute.toUInt(&number);
            // The number counts from 1, so 3 names Columns()[2]. Zero, a number past the last
            // column or text that is no number leaves the name empty, and the tag is still
            // visited.
            if (number && position >= 1 && position <= table.Columns().size())
                name = table.Columns()[position - 1]->GetName();
        } else if (SameName(tag, QStringLiteral("@COLUMN"))) {
            name = attribute;
            QString qualifier;
            SplitQualifiedIdentifier(name, qualifier);
        }
        CText encoding;
        tags.GetAttribute("ENCODING", 0, encoding);
        visit(static_cast<int32_t>(tags.GetTagStart() - text.GetText()), tags.tagLength, name,
              TextToString(encoding));
        prefix = "@COL";
    }
}

// The tag that stands for a column tag in the response page, with the column tag's encoding: the value
// (a visitor's entry among them) is shown as the column would be, HTML-encoded unless the column tag asks
// for another encoding. METAHTML becomes HTML: the request's data is never expanded as markup. A value
// that is no tag (a fixed text of the form) stays as written.
QString WithEncoding(const QString& value, const QString& encoding) {
    if (!value.startsWith(QLatin1String("<@")) || !value.endsWith(QLatin1Char('>'))) return value;
    // Only a word of ASCII letters is copied into the new tag; a space, quote or bracket would
    // change the tag's shape, so HTML is used instead.
    const bool word = !encoding.isEmpty() && std::all_of(encoding.begin(), encoding.end(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    });
    const QString kept =
        word && !SameName(encoding, QStringLiteral("METAHTML")) ? encoding : QStringLiteral("HTML");
    // Cuts the closing bracket and puts the attribute in front of a new one: the tag @ARG name
    // becomes @ARG name ENCODING=HTML when the column tag has no encoding.
    return value.chopped(1) + QStringLiteral(" ENCODING=") + kept + QLatin1Char('>');
}

}  // namespace

CRecordBuilderDocument::CRecordBuilderDocument() : CRecordBuilderDocument(ApplicationSnippetView()) {}

CRecordBuilderDocument::CRecordBuilderDocument(const ISnippetView* snippets) : form(snippets) {
    using namespace BuilderIds;
    const struct {
        ResourceId command;
        int32_t page;
    } htmlCommands[] = {
        {ID_HEADER_HTML, kHeaderPage}, {ID_FOOTER_HTML, kFooterPage}, {ID_RESPONSE_HTML, kResponsePage}};
    // The page number is copied into the handler, because the handler outlives this local table.
    for (const auto& each : htmlCommands)
        OnCommand(each.command, [this, page = each.page] { OnHtmlPage(page); });
    OnCommand(ID_PAGE_FORMAT, [this] { OnPageFormat(); });
    OnCommand(ID_BUTTON_TITLES, [this] { OnButtonTitles(); });
    OnCommand(ID_FIELD_PROPERTIES, [this] { OnFieldProperties(); });
    for (ResourceId command :
         {ID_HEADER_HTML, ID_FOOTER_HTML, ID_RESPONSE_HTML, ID_PAGE_FORMAT, ID_BUTTON_TITLES})
        OnUpdate(command, [this](CommandUI& ui) { ui.Enable(RecordWindow() != nullptr); });
    OnUpdate(ID_FIELD_PROPERTIES,
             [this](CommandUI& ui) { ui.Enable(RecordWindow() != nullptr && fieldPropertiesEnabled == 1); });
}

CRecordBuilderWindow* CRecordBuilderDocument::RecordWindow() const {
    return dynamic_cast<CRecordBuilderWindow*>(GetActionWindow());
}

void CRecordBuilderDocument::OnCloseDocument() {
    // Saved before the base class closes the document, while the window can still be reached.
    if (CRecordBuilderWindow* window = RecordWindow()) window->SaveAction();
    CActionWindowDoc::OnCloseDocument();
}

void CRecordBuilderDocument::OnHtmlPage(int32_t pageId) {
    CRecordBuilderWindow* window = RecordWindow();
    CActionItem* item = window != nullptr ? window->GetActionItem() : nullptr;
    if (item == nullptr || item->RefreshHtmlWindow(pageId)) return;
    if (IActionWindowServices* services = GetActionWindowServices())
        services->OpenHtmlWindow(pageId, GetOwnerDocument(), item);
}

void CRecordBuilderDocument::OnPageFormat() {
    CRecordBuilderWindow* window = RecordWindow();
    if (window == nullptr) return;
    COwnedDialog<CPageFormatDlg> dialog(window, window->IsEditable() ? 1 : 0);
    dialog->pageFormat = &form.pageFormat;
    if (dialog.Accepted()) window->NotifyActionChanged();
}

void CRecordBuilderDocument::OnButtonTitles() {
    CRecordBuilderWindow* window = RecordWindow();
    if (window == nullptr) return;
    constexpr int32_t kTitleButton = 2;
    // The dialog edits two temporary buttons, and the form takes their titles only when it is
    // accepted; cancelling leaves the form as it was. They are declared before the dialog so that
    // they outlive it.
    THtmlButton save(LoadResourceString(BuilderIds::IDS_SAVE_LABEL), form.buttonTitles.submitTitle,
                     kTitleButton);
    THtmlButton reset(LoadResourceString(BuilderIds::IDS_RESET_LABEL), form.buttonTitles.resetTitle,
                      kTitleButton);
    COwnedDialog<CButtonTitlesDlg> dialog(window, window->IsEditable() ? 1 : 0);
    dialog->buttons = {&save, &reset};
    if (!dialog.Accepted()) return;
    form.buttonTitles.submitTitle = save.GetTitleText();
    window->NotifyActionChanged();
    form.buttonTitles.resetTitle = reset.GetTitleText();
    window->NotifyActionChanged();
}

void CRecordBuilderDocument::OnFieldProperties() {
    CRecordBuilderWindow* window = RecordWindow();
    if (window != nullptr && fieldPropertiesEnabled == 1 && window->ShowFieldProperties())
        window->NotifyActionChanged();
}

QString CRecordBuilderDocument::GetTableName() const {
    // The first column's table stands for the whole form, and a form without columns has no table.
    // With qualifier dbo and table orders the name is dbo.orders.
    if (form.columns.empty()) return QString();
    const CNRFormColumnInfo& first = *form.columns.front();
    return first.GetQualifier().isEmpty() ? first.GetTableName()
                                          : first.GetQualifier() + QLatin1Char('.') + first.GetTableName();
}

const CTableInfo* CRecordBuilderDocument::GetTableColumns() const {
    const QString name = GetTableName();
    return name.isEmpty() ? nullptr : FindCurrentTable(name);
}

bool CRecordBuilderDocument::IsPrimaryKeyColumn(const CColumnInfo& column) {
    // The current catalog decides, not the key flag of the column passed in; a column it does not
    // hold is no key. Both names are unquoted for the lookup.
    const CColumnInfo* found =
        FindCurrentColumn(Unquoted(column.GetQualifiedName()), Unquoted(column.GetName()));
    return found != nullptr && found->IsPrimaryKey();
}

bool CRecordBuilderDocument::ResponseNeedsSearch() const {
    const CTableInfo* table = GetTableColumns();
    if (table == nullptr) return false;
    bool needed = false;
    ForEachColumnTag(NewModelText(form.responseHtml), *table,
                     [&](int32_t, int32_t, const QString& name, const QString&) {
                         bool named = false;
                         for (const auto& column : form.columns) {
                             // The same column can stand on the form more than once; one entry
                             // that the request cannot supply is enough to need the search.
                             if (!SameName(column->GetColumnName(), name)) continue;
                             named = true;
                             if (!RequestCarries(*column)) needed = true;
                         }
                         // A tag for a column that is not on the form, or one whose name was not
                         // resolved, also calls for the search: a form that enters name, with a
                         // response showing id, needs one.
                         if (!named) needed = true;
                     });
    return needed;
}

bool CRecordBuilderDocument::PrimaryKeysKnown() const {
    const CTableInfo* table = GetTableColumns();
    if (table == nullptr) return false;
    bool anyKey = false;
    for (const auto& key : table->Columns()) {
        if (!IsPrimaryKeyColumn(*key)) continue;
        anyKey = true;
        if (std::none_of(form.columns.begin(), form.columns.end(), [&](const auto& column) {
                return SameName(column->GetColumnName(), key->GetName());
            }))
            return false;
        // The database works out a fixed SQL expression during the insert, so its result cannot be
        // named in the search. A key from an SQL statement passes, because its action's result can
        // be read by name.
        for (const auto& column : form.columns)
            if (SameName(column->GetColumnName(), key->GetName()) && column->userEnters == 0 &&
                column->fixedValueKind == kSqlExpression)
                return false;
    }
    // A table without keys gives false: nothing would single out the new row.
    return anyKey;
}

QStringList CRecordBuilderDocument::MakeSqlActionNames() const {
    QStringList names;
    TSqlActionNames sqlActionNames;
    for (const auto& column : form.columns) {
        if (column->userEnters != 0 || column->fixedValueKind != kSqlStatement) {
            // An empty entry keeps the list in step with form.columns, so index i is the same
            // column in both. An entered name followed by an id from an SQL statement gives an
            // empty entry, then a name based on id.
            names.append(QString());
            continue;
        }
        names.append(sqlActionNames.Take(column->GetColumnName()));
    }
    return names;
}

QString CRecordBuilderDocument::ColumnValue(size_t index, const QStringList& fieldNames,
                                            const QStringList& sqlActionNames) const {
    const CNRFormColumnInfo& column = *form.columns[index];
    const auto at = static_cast<qsizetype>(index);
    if (column.userEnters != 0) return QStringLiteral("<@ARG ") + fieldNames.value(at) + QLatin1Char('>');
    if (column.fixedValueKind == kSqlStatement)
        return QStringLiteral("<@ACTIONRESULT ") + sqlActionNames.value(at) + QStringLiteral(" 1>");
    if (column.fixedValueKind >= kCurrentTimeStamp && column.fixedValueKind <= kMethod)
        return FixedValueMetaTag(column.fixedValueKind);
    return column.fixedValue;
}

QString CRecordBuilderDocument::QuotedTableName() const {
    return Quoted(OwnerQualifiedTableName(GetTableName()));
}

// Makes one value record and one catalog record for each form column, in form order.
// sqlActionNames has to run parallel to form.columns, as MakeSqlActionNames makes it.
std::unique_ptr<TInsertSpecification> CRecordBuilderDocument::MakeInsertSpec(
    const QString& name, const QStringList& sqlActionNames) const {
    auto insert = std::make_unique<TInsertSpecification>();
    insert->SetName(NewModelText(name));
    const QString table = QuotedTableName();
    CTextArray tables;
    tables.Add(new CText(NewModelText(table)));
    insert->SetTables(&tables);
    const QStringList fieldNames = form.FieldNames();
    CValueArray values;
    CColumnInfoArray catalog;
    for (size_t i = 0; i < form.columns.size(); ++i) {
        const CNRFormColumnInfo& column = *form.columns[i];
        // A visitor's entry is always quoted unless numeric; only a fixed SQL expression goes in bare.
        const bool bare = column.userEnters == 0 && column.fixedValueKind == kSqlExpression;
        ValueRecord record{};
        WriteField(record.column, Quoted(column.GetColumnName()));
        WriteField(record.value, ColumnValue(i, fieldNames, sqlActionNames));
        WriteField(record.nullIfEmpty, QLatin1String(kRecordFalse));
        WriteField(record.flagText, QLatin1String(kRecordFalse));
        // Quotes depend on the kind and the type: a text column the visitor fills is quoted, the
        // same column with a fixed SQL expression is not, and a type that IsUnquotedType accepts
        // never is.
        WriteField(record.quoteValue,
                   QLatin1String(QuoteFlag(!bare && !IsUnquotedType(column.GetTypeCode()))));
        values.Add(record);
        AddFieldValue(catalog, table, column.GetColumnName(), column.GetTypeCode());
    }
    insert->SetValues(&values);
    insert->SetColumnInfo(&catalog);
    insert->SetCommit(1);
    return insert;
}

QString CRecordBuilderDocument::SubstituteResponseColumns(const QStringList& sqlActionNames) const {
    const CTableInfo* table = GetTableColumns();
    if (table == nullptr) return form.responseHtml;
    // Worked on as UTF-8 bytes throughout: the column values are spliced in as UTF-8 and the whole is read
    // back as UTF-8, so a response page that windows-1252 could hold keeps its non-ASCII characters.
    CText html;
    CStringToText(form.responseHtml, html, TextEncoding::Utf8);
    const QStringList fieldNames = form.FieldNames();
    QByteArray result;
    int32_t copied = 0;
    ForEachColumnTag(
        html, *table, [&](int32_t start, int32_t length, const QString& name, const QString& encoding) {
            // Copies the text between the previous tag and this one, then steps over the tag. For
            // a tag of 14 bytes at byte 3, bytes 0 to 2 are copied and the next copy starts at 17.
            result.append(html.GetText() + copied, start - copied);
            copied = start + length;
            for (size_t i = 0; i < form.columns.size(); ++i) {
                const CNRFormColumnInfo& column = *form.columns[i];
                // The first column of that name whose value can be written into a page wins. A
                // fixed SQL expression is passed over, as its text is not the value that gets
                // stored. A tag without a match adds nothing.
                if (!SameName(column.GetColumnName(), name) ||
                    !(column.userEnters != 0 || column.fixedValueKind != kSqlExpression))
                    continue;
                result.append(WithEncoding(ColumnValue(i, fieldNames, sqlActionNames), encoding).toUtf8());
                break;
            }
        });
    // The text after the last tag, or the whole page when it has none.
    result.append(html.GetText() + copied, static_cast<qsizetype>(html.GetCharacterCount()) - copied);
    return QString::fromUtf8(result);
}

std::unique_ptr<TQuerySpecification> CRecordBuilderDocument::MakeResponseSpec(
    const QString& name, const QStringList& sqlActionNames) const {
    if (!ResponseNeedsSearch())
        return MakeResultsSpec(name, NewModelText(SubstituteResponseColumns(sqlActionNames)));
    auto search = std::make_unique<TSearchSpecification>();
    search->SetName(NewModelText(name));
    const QString table = QuotedTableName();
    CTextArray tables;
    tables.Add(new CText(NewModelText(table)));
    search->SetTables(&tables);
    const QStringList fieldNames = form.FieldNames();
    CCriteriaArray criteria;
    CSearchColumnArray selected;
    CColumnInfoArray catalog;
    // The table is present here, since ResponseNeedsSearch returns true only with one. Keys become
    // criteria, and every column is selected in catalog order, the order the @COL numbers count.
    for (const auto& each : GetTableColumns()->Columns()) {
        const QString column = Quoted(each->GetName());
        if (IsPrimaryKeyColumn(*each)) {
            CriterionRecord record{};
            WriteField(record.conjunction, QLatin1String(kAndConjunction));
            WriteField(record.operatorCode, QStringLiteral("iseq"));
            WriteField(record.column, column);
            WriteField(record.table, table);
            const auto first = std::find_if(form.columns.begin(), form.columns.end(), [&](const auto& c) {
                return SameName(c->GetColumnName(), each->GetName());
            });
            // A key missing from the form would leave the value empty; PrimaryKeysKnown, asked in
            // CanBuildActions, rules that out.
            if (first != form.columns.end())
                WriteField(record.value,
                           ColumnValue(size_t(first - form.columns.begin()), fieldNames, sqlActionNames));
            // A key left empty (the database chose it) must not drop out and show another record.
            WriteField(record.includeIfEmpty, QLatin1String(kRecordTrue));
            WriteField(record.quoteValue, QLatin1String(QuoteFlag(!IsUnquotedType(each->GetTypeCode()))));
            criteria.Add(record);
        }
        SelectColumnRecord select{};
        WriteField(select.column, column);
        WriteField(select.table, table);
        selected.Add(select);
        AddFieldValue(catalog, table, column, each->GetTypeCode());
    }
    search->SetCriteria(&criteria);
    search->SetSelectColumns(&selected);
    search->SetColumnInfo(&catalog);
    const CText one("1");
    search->SetMaxMatches(&one);
    // The column tags stay in the page, to be filled from the row found.
    search->SetResultsHtml(NewModelText(form.responseHtml));
    return search;
}

// ---- Build Actions ----

bool CRecordBuilderDocument::CanBuildActions() const {
    if (form.columns.empty()) {
        NoticeFor(MainWindow(), BuilderIds::IDS_NO_COLUMN_TO_INSERT, MB_ICONSTOP);
        return false;
    }
    // Keys matter only when the response has to find the new row again; any other response is
    // built from the request alone.
    if (ResponseNeedsSearch() && !PrimaryKeysKnown()) {
        NoticeFor(MainWindow(), BuilderIds::IDS_RESPONSE_KEYS_UNKNOWN, MB_ICONSTOP);
        return false;
    }
    return true;
}

std::vector<std::unique_ptr<CExpressionInfo>> CRecordBuilderDocument::MakeRequiredFieldRows() const {
    std::vector<std::unique_ptr<CExpressionInfo>> rows;
    const QStringList fieldNames = form.FieldNames();
    for (size_t i = 0; i < form.columns.size(); ++i) {
        const CNRFormColumnInfo& column = *form.columns[i];
        if (column.userEnters == 0 || column.required == 0) continue;
        auto row = std::make_unique<CExpressionInfo>();
        // Tied to the rows made, not to the column index, since skipped columns may come before.
        // With a required, b optional and c required, the first row tests a and the second, joined
        // with "or  ", tests c, so one empty field is enough.
        row->SetConjunction(rows.empty() ? QString() : QStringLiteral("or  "));
        row->SetLeftOperand(QStringLiteral("<@ARG ") + fieldNames.value(qsizetype(i)) + QLatin1Char('>'));
        row->SetOperator(QStringLiteral("iemp"));
        rows.push_back(std::move(row));
    }
    return rows;
}

QString CRecordBuilderDocument::MakeMissingFieldsHtml() const {
    QString html = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2//EN\">\r<HTML>\r\r<HEAD>\r\t<TITLE>Error: Missing "
        "Required Fields</TITLE>\r</HEAD>\r\r<BODY>\r\r<H2>Error: Missing Required Fields</H2>\r\r<P>\r\tThe "
        "record could not be added because the following required fields were left empty:\r</P>\r\r<UL "
        "TYPE=SQUARE>\r");
    const QStringList fieldNames = form.FieldNames();
    for (size_t i = 0; i < form.columns.size(); ++i) {
        const CNRFormColumnInfo& column = *form.columns[i];
        // The same test as in MakeRequiredFieldRows; the two must agree, or the page could appear
        // without naming the empty field.
        if (column.userEnters == 0 || column.required == 0) continue;
        // Each item is wrapped in a condition, so the page lists just the fields left empty. Both
        // texts are filled in by one arg call, so a %1 in a title is not replaced in turn.
        html += QStringLiteral("<@IFEMPTY <@ARG %1>>\r\t<LI>%2\r</@IF>\r")
                    .arg(fieldNames.value(qsizetype(i)), column.title);
    }
    return html +
           QStringLiteral(
               "</UL>\r\r<P>\rPlease go back and enter values for these fields.</P>\r\r</BODY>\r\r</HTML>");
}

namespace {

// Shows the wait cursor while it lives.
class WaitCursor {
  public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Override cursors stack, so this one restore answers the one set in the constructor, also on
    // an early return.
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// The caller takes over the list; it is null without an owner document. At the top level stand the
// form branch if there is a form, the insert branch, the error branch and a Return, and the other
// actions hang under them by parent name. A parent must be added before its children, because they
// need the name it was finally given.
ActionItemList* CRecordBuilderDocument::BuildActions() {
    CWinQueryDocument* owner = GetOwnerDocument();
    if (owner == nullptr) return nullptr;
    WaitCursor wait;
    auto* items = new ActionItemList;
    // Names given in this build: the items join the tree only after it, so the file alone cannot tell.
    QStringList given;
    // First makes the name unique in the file, then within this build, ignoring case. Trailing
    // digits are cut to get a stem: with Insert already given, a second Insert tries Insert1, then
    // Insert2. Each try goes through the file's check again, which may change it, so the loop
    // tests the result.
    const auto uniqueName = [&](const QString& base) {
        QString name = base;
        MakeUniqueActionName(name);
        QString stem = name;
        while (!stem.isEmpty() && stem.back().isDigit()) stem.chop(1);
        for (int n = 1; given.contains(name, Qt::CaseInsensitive); ++n) {
            name = stem + QString::number(n);
            MakeUniqueActionName(name);
        }
        given.append(name);
        return name;
    };
    // Appends the action made from its unique name; returns that name.
    const auto add = [&](const QString& base, const QString& parent, bool withDataSource,
                         const std::function<std::unique_ptr<TQuerySpecification>(const QString&)>& make) {
        const QString name = uniqueName(base);
        std::unique_ptr<TQuerySpecification> specification = make(name);
        if (specification == nullptr) return name;
        specification->SetDocument(owner->GetQueryDocument());
        auto* item = dynamic_cast<CActionItem*>(MakeActionItem(specification.get()));
        if (item == nullptr) return name;
        specification.release();  // the item owns it now
        if (withDataSource) item->ApplyDataSource(&dataSource);
        if (!parent.isEmpty()) item->SetParentName(parent);
        items->append(item);
        return name;
    };
    const QString function = QStringLiteral("<@ARG _function>");

    TNewRecordHTMLGenerator generator;
    generator.WriteForm(form);
    QString insertLevel;
    // An empty output means there is no form to show, and the insert branch then opens the chain
    // as an If. Otherwise it follows the form's If, which also takes a request with no function,
    // so that a first visit shows the form.
    if (!generator.output.isEmpty()) {
        CExpressionInfo isForm, isEmpty;
        isForm.SetLeftOperand(function);
        isForm.SetOperator(QStringLiteral("iseq"));
        isForm.SetRightOperand(QStringLiteral("form"));
        isEmpty.SetConjunction(QStringLiteral("or  "));
        isEmpty.SetLeftOperand(function);
        isEmpty.SetOperator(QStringLiteral("iemp"));
        const QString ifForm = add(QStringLiteral("IfForm"), QString(), false, [&](const QString& name) {
            return MakeConditionSpecFromRows(name, kIfType, {&isForm, &isEmpty});
        });
        add(QStringLiteral("Form"), ifForm, false,
            [&](const QString& name) { return MakeResultsSpec(name, generator.output); });
        insertLevel = add(QStringLiteral("ElseIfInsert"), QString(), false, [&](const QString& name) {
            return MakePostedFunctionSpec(name, kElseIfType, QStringLiteral("insert"));
        });
    } else {
        insertLevel = add(QStringLiteral("IfInsert"), QString(), false, [&](const QString& name) {
            return MakePostedFunctionSpec(name, kIfType, QStringLiteral("insert"));
        });
    }

    // The parent for the working actions: the insert branch itself, or its Else once required
    // fields have to be checked first.
    QString actionLevel = insertLevel;
    const std::vector<std::unique_ptr<CExpressionInfo>> required = MakeRequiredFieldRows();
    if (!required.empty()) {
        QList<CExpressionInfo*> rows;
        for (const auto& row : required) rows.append(row.get());
        const QString ifMissing =
            add(QStringLiteral("IfMissingRequiredField"), insertLevel, false,
                [&](const QString& name) { return MakeConditionSpecFromRows(name, kIfType, rows); });
        add(QStringLiteral("MissingFieldsMessage"), ifMissing, false,
            [&](const QString& name) { return MakeResultsSpec(name, MakeMissingFieldsHtml()); });
        actionLevel = add(QStringLiteral("ElseDoInsert"), insertLevel, false, MakeElseSpec);
    }

    // Each SQL action is named once; the Insert and the response read its result by that very name.
    QStringList sqlNames = MakeSqlActionNames();
    for (qsizetype i = 0; i < sqlNames.size(); ++i) {
        if (sqlNames[i].isEmpty()) continue;
        const QString sql = form.columns[size_t(i)]->fixedValue;
        // The final name replaces the proposed one: if id comes back as id1, the Insert and the
        // response read the result of id1. These actions come before the Insert, which needs their
        // results.
        sqlNames[i] = add(sqlNames[i], actionLevel, true,
                          [&](const QString& name) { return MakeCustomSqlSpec(name, sql); });
    }
    add(QStringLiteral("Insert"), actionLevel, true, [&](const QString& name) {
        return std::unique_ptr<TQuerySpecification>(MakeInsertSpec(name, sqlNames));
    });
    // Placed after the Insert, since a response that searches has to find the new row.
    add(QStringLiteral("InsertResponse"), actionLevel, true,
        [&](const QString& name) { return MakeResponseSpec(name, sqlNames); });
    // Catches a request whose function none of the branches above accepted.
    const QString elseError = add(QStringLiteral("ElseError"), QString(), false, MakeElseSpec);
    add(QStringLiteral("InvalidFunction"), elseError, false, [&](const QString& name) {
        return MakeResultsSpec(name, LoadResourceString(BuilderIds::IDS_INVALID_FUNCTION));
    });
    // Stands outside the chain at the top level, so it follows whichever branch ran.
    add(QStringLiteral("Return"), QString(), false, MakeReturnSpec);
    return items;
}
