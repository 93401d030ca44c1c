#pragma once

#include "actions/ActionWindow.h"
#include "browser/common/DataSourceDescriptor.h"
#include "builders/FormInfo.h"
#include "shell/ActionWindowDoc.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CColumnInfo;
class CExpressionInfo;
class CRecordBuilderWindow;
class CTableInfo;
class ISnippetView;
class TInsertSpecification;
class TQuerySpecification;

// The document of an open New Record Builder: its data source and the insert form, from which it makes
// the group's Insert and the page shown after it. Catalog questions go to the current data source.
class CRecordBuilderDocument : public CActionWindowDoc {
  public:
    // The form's texts come from the application's Snippets pane.
    CRecordBuilderDocument();
    explicit CRecordBuilderDocument(const ISnippetView* snippets);

    // "qualifier.table" of the first form column (the table alone without a qualifier); empty without
    // columns.
    QString GetTableName() const;
    // That table of the current catalog; null when the name is empty or the table is not found.
    const CTableInfo* GetTableColumns() const;
    // The catalog's key flag of the column; false when the catalog lacks it.
    static bool IsPrimaryKeyColumn(const CColumnInfo& column);
    // True when the response HTML names a column whose value the request does not carry.
    bool ResponseNeedsSearch() const;
    // True when the table has key columns and the response search can give each a value.
    bool PrimaryKeysKnown() const;

    // The name of the Direct DBMS action of each "SQL Statement" column in list order (empty for the
    // other columns): the first 27 characters of the column name cleaned, then "_SQL", numbered where it
    // repeats. The builder makes each unique in the file before the Insert and the response read them.
    QStringList MakeSqlActionNames() const;
    // The Insert of the form's values; sqlActionNames as made above (after any renaming).
    std::unique_ptr<TInsertSpecification> MakeInsertSpec(const QString& name,
                                                         const QStringList& sqlActionNames) const;
    // A Results action with the columns substituted when the request carries them, else a Search that
    // reads the new record back by its key.
    std::unique_ptr<TQuerySpecification> MakeResponseSpec(const QString& name,
                                                          const QStringList& sqlActionNames) const;
    // The response HTML with each column tag replaced by the value the request gives the column.
    QString SubstituteResponseColumns(const QStringList& sqlActionNames) const;

    // The window stores its edits into the action first: the form they live in goes with the document.
    void OnCloseDocument() override;

    // Build Actions. Shows why not (no column; a response that needs a search without known keys).
    bool CanBuildActions() const;
    // The group's new items in group order, each carrying its parent's name (none for the group's direct
    // children); the caller owns the list and hands the items to the action tree. Null without the
    // owning application file.
    ActionItemList* BuildActions();
    // One "is empty" row per required form field, joined by "or".
    std::vector<std::unique_ptr<CExpressionInfo>> MakeRequiredFieldRows() const;
    // The page that lists the required fields a visitor left empty.
    QString MakeMissingFieldsHtml() const;

    // The Attributes commands; each needs the builder's window.
    void OnHtmlPage(int32_t pageId);
    void OnPageFormat();
    void OnButtonTitles();
    void OnFieldProperties();

    CDSPref dataSource;
    CFormInfo form;
    int32_t fieldPropertiesEnabled = 1;

  private:
    CRecordBuilderWindow* RecordWindow() const;
    // The value the form gives the column at the index: its ARG tag, its SQL action's result, the
    // meta tag of its kind or its fixed value.
    QString ColumnValue(size_t index, const QStringList& fieldNames, const QStringList& sqlActionNames) const;
    // The quoted table of the generated actions, owner-qualified from the catalog where needed.
    QString QuotedTableName() const;
};
