#pragma once

#include "browser/common/DataSourceDescriptor.h"
#include "builders/PageInfo.h"
#include "shell/ActionWindowDoc.h"

#include <QString>
#include <memory>

class CColumnInfoArray;
class CJoinCriteriaArray;
class ISnippetView;
class TDeleteSpecification;
class TSearchSpecification;

// The document of an open Search Builder: its data source and the models of the search form, the record
// list and the detail page, from which it makes the group's list search, detail search and delete.
class TSearchBuilder : public CActionWindowDoc {
  public:
    static constexpr int32_t kDefaultMaximumRows = 100;

    // The page texts come from the application's Snippets pane.
    TSearchBuilder();
    explicit TSearchBuilder(const ISnippetView* snippets);

    // A new builder's search form has the Find and Reset Values buttons.
    bool OnNewDocument() override;
    // The window stores its pages into the group while the models they edit still live.
    void OnCloseDocument() override;

    // The search the search form runs; joins are those of the list (null: none).
    std::unique_ptr<TSearchSpecification> MakeListSearchSpec(const QString& name,
                                                             const CJoinCriteriaArray* joins) const;
    // The search that shows one record; null without detail columns. joins: those it is built with.
    std::unique_ptr<TSearchSpecification> MakeDetailSearchSpec(const QString& name,
                                                               const CJoinCriteriaArray* joins) const;
    // Whether the detail search finds its row by criteria on the search side's tables: the keys a
    // record-list link names, or without a record list the search form's columns. Those tables then take
    // part in the detail search, joined as the search side joins them.
    bool DetailSearchFindsBySearchSide() const;
    // The delete of the shown record; null unless deleting is allowed from a table whose key columns the
    // catalog knows, so that a delete never runs without its key criteria.
    std::unique_ptr<TDeleteSpecification> MakeDeleteSpec(const QString& name) const;
    // The column catalogues of the search, record-list and detail pages, in that order.
    void CollectColumnInfo(CColumnInfoArray& records) const;

    CDSPref dataSource;
    TSearchInfo searchInfo;
    TRecordsInfo recordsInfo;
    TDetailsInfo detailsInfo;
};
