/*
 * Turns the models of the search form, record list and detail page into the specifications of a
 * search group. Each Make method builds a fresh specification from the current state of the models
 * and changes none of them, so the models' tables and columns have to be up to date before the
 * call. The list search shows either the record list or, when that has no columns, the detail page
 * itself. The detail search and the delete are optional and come back null when their page gives
 * them nothing to work on.
 */
#include "builders/SearchBuilder.h"

#include "builders/ModelTexts.h"
#include "builders/SearchBuilderView.h"
#include "foundation/TextArray.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/SearchSpecification.h"
#include "shell/WindowUtilities.h"
#include "shell/services/SnippetServices.h"

namespace {

// "1" for a negative maximum, nothing for 0 (no maximum).
CText MaximumMatches(int32_t rows) {
    if (rows == 0) return CText();
    return NewModelText(QString::number(rows < 0 ? 1 : rows));
}

}  // namespace

TSearchBuilder::TSearchBuilder() : TSearchBuilder(ApplicationSnippetView()) {}

// Only the record list starts with a limit, kDefaultMaximumRows, so a new builder's list search
// returns at most 100 rows until the user changes it.
TSearchBuilder::TSearchBuilder(const ISnippetView* snippets)
    : searchInfo(snippets), recordsInfo(snippets, kDefaultMaximumRows), detailsInfo(snippets) {}

void TSearchBuilder::OnCloseDocument() {
    // A window that is missing or of another kind is passed over; the document then closes without
    // storing anything.
    if (auto* window = dynamic_cast<CSearchBuilderView*>(GetActionWindow())) window->SaveAction();
    CActionWindowDoc::OnCloseDocument();
}

bool TSearchBuilder::OnNewDocument() {
    // The buttons are added only after the base class has set up the document, so a failed start
    // leaves the search form without them.
    if (!CActionWindowDoc::OnNewDocument()) return false;
    searchInfo.buttons.push_back(MakeDefaultButton(THtmlButton::kFind));
    searchInfo.buttons.push_back(MakeDefaultButton(THtmlButton::kReset));
    return true;
}

std::unique_ptr<TSearchSpecification> TSearchBuilder::MakeListSearchSpec(
    const QString& name, const CJoinCriteriaArray* joins) const {
    auto search = std::make_unique<TSearchSpecification>();
    search->SetName(NewModelText(name));
    search->SetJoins(joins);
    CTextArray tables;
    // The search form's table list stands for the record list too: the window gives both models
    // the same tables before it builds.
    searchInfo.BuildTableList(tables);
    search->SetTables(&tables);
    CCriteriaArray criteria;
    searchInfo.BuildCriteria(criteria);
    search->SetCriteria(&criteria);

    CSearchColumnArray selected;
    QString html;
    // Record list columns decide what the search shows. With them it selects, orders and pages the
    // list; without them it selects the detail columns and writes the detail page as its result.
    if (recordsInfo.columns.GetCount() > 0) {
        recordsInfo.BuildSelectedColumns(selected);
        COrderInfoArray order;
        recordsInfo.BuildOrder(order);
        search->SetOrderBy(&order);
        const CText maximum = MaximumMatches(recordsInfo.maximumRows);
        search->SetMaxMatches(&maximum);
        // Paging needs a positive maximum. With 100 and multiple pages on, the search gets "100",
        // a start row and the total row count; with 0 it gets no maximum and no start row, and
        // with -1 the maximum "1" and no start row.
        if (recordsInfo.maximumRows > 0 && recordsInfo.multiplePages != 0) {
            search->SetStartRow(CText("<@ARG _start>"));
            search->SetTotalRows(1);
        }
        search->SetNoResultsHtml(NewModelText(searchInfo.noRecordsHtml));
        recordsInfo.WriteRecordList(html);
    } else {
        // A detail page shows a single record, so the search stops at the first match.
        const CText one("1");
        search->SetMaxMatches(&one);
        detailsInfo.BuildSelectedColumns(selected);
        search->SetNoResultsHtml(NewModelText(recordsInfo.noRecordsHtml));
        detailsInfo.WriteDetailPage(html);
    }
    search->SetSelectColumns(&selected);
    search->SetResultsHtml(NewModelText(html));
    CColumnInfoArray columns;
    CollectColumnInfo(columns);
    search->SetColumnInfo(&columns);
    return search;
}

std::unique_ptr<TSearchSpecification> TSearchBuilder::MakeDetailSearchSpec(
    const QString& name, const CJoinCriteriaArray* joins) const {
    if (detailsInfo.columns.GetCount() == 0) return nullptr;
    auto search = std::make_unique<TSearchSpecification>();
    search->SetName(NewModelText(name));
    search->SetJoins(joins);
    // A copy, because the search side's tables may be appended and the detail model must keep its
    // own list.
    QStringList names = detailsInfo.tables;
    // The criteria below name columns of these tables, so the tables must be in the search as
    // well. Names are compared without case: [orders] with the search side's [Orders, kunden]
    // gives [orders, kunden].
    if (DetailSearchFindsBySearchSide())
        for (const QString& name : searchInfo.tables)
            if (!StringListContainsNoCase(names, name)) names << name;
    CTextArray tables;
    TInfoBase::BuildTableList(names, tables);
    search->SetTables(&tables);
    // Record list keys come first, since a list link names the record by them; the search form's
    // criteria serve only when there is no record list. With neither, the criteria stay empty.
    CCriteriaArray criteria;
    if (recordsInfo.columns.GetCount() > 0)
        TInfoBase::BuildKeyCriteria(criteria, recordsInfo);
    else if (searchInfo.columns.GetCount() > 0)
        searchInfo.BuildCriteria(criteria);
    search->SetCriteria(&criteria);
    CSearchColumnArray selected;
    detailsInfo.BuildSelectedColumns(selected);
    search->SetSelectColumns(&selected);
    CColumnInfoArray columns;
    CollectColumnInfo(columns);
    search->SetColumnInfo(&columns);
    const CText one("1");
    search->SetMaxMatches(&one);
    QString html;
    detailsInfo.WriteDetailPage(html);
    search->SetResultsHtml(NewModelText(html));
    return search;
}

// This must stay in step with the choice of criteria in MakeDetailSearchSpec: it decides whether
// the search side's tables are added there, and the window uses it to add that side's joins.
bool TSearchBuilder::DetailSearchFindsBySearchSide() const {
    return recordsInfo.columns.GetCount() > 0 || searchInfo.columns.GetCount() > 0;
}

std::unique_ptr<TDeleteSpecification> TSearchBuilder::MakeDeleteSpec(const QString& name) const {
    if (detailsInfo.allowDelete == 0 || detailsInfo.deleteTable.isEmpty()) return nullptr;
    CCriteriaArray criteria;
    CColumnInfoArray columns;
    detailsInfo.BuildDeleteCriteria(criteria, columns);
    if (criteria.GetCount() == 0) return nullptr;
    auto remove = std::make_unique<TDeleteSpecification>();
    // The owner is added before quoting, because QuoteIdentifier changes the finished name in
    // place.
    QString table = OwnerQualifiedTableName(detailsInfo.deleteTable);
    QuoteIdentifier(table);
    CTextArray tables;
    tables.Add(new CText(NewModelText(table)));
    remove->SetTables(&tables);
    remove->SetName(NewModelText(name));
    remove->SetCriteria(&criteria);
    remove->SetColumnInfo(&columns);
    remove->SetCommit(1);
    return remove;
}

void TSearchBuilder::CollectColumnInfo(CColumnInfoArray& records) const {
    searchInfo.AddAllColumnRecords(records);
    recordsInfo.AddAllColumnRecords(records);
    detailsInfo.AddAllColumnRecords(records);
}
