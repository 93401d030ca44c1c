#pragma once

#include <QList>
#include <QString>
#include <cstdint>

class CColumnInfo;
class CDSPref;

// A button of a form that a builder generates, as the Button Titles dialog sees it: the builders' form
// button entry implements it.
class IHtmlButton {
  public:
    virtual ~IHtmlButton() = default;

    // The text shown beside the title field.
    virtual QString GetLabelText() const = 0;
    virtual QString GetTitleText() const = 0;
    virtual void SetTitleText(const QString& title) = 0;
};

// A page of a builder as its column and sort-column lists see it: the pages implement it. Items of those
// lists carry keys of the page's sort columns or of its column catalog.
class IBuilderListPage {
  public:
    virtual ~IBuilderListPage() = default;

    // The direction of the sort column with the key: 1 ascending, 2 descending; 0 when there is none.
    virtual int32_t GetSortDirection(uint32_t key) const = 0;
    // False when there is no sort column with the key.
    virtual bool SetSortDirection(uint32_t key, int32_t direction) = 0;
    // Reloads the page's key order from the keys in list order; returns the number of keys it holds.
    virtual int32_t LoadKeyOrder(const QList<uint32_t>& keys) = 0;
    // The catalog column with the key; null when none.
    virtual const CColumnInfo* FindColumn(uint32_t key) const = 0;
    // Columns may be dragged out of the page's column list (the Records page).
    virtual bool DragsColumnsOut() const = 0;
    // The data source of the builder's document; null when it has none.
    virtual const CDSPref* GetDataSource() const = 0;
};
