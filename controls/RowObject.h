#pragma once

#include <QList>

// A row object shown by a list box or list view: the owning window keeps the list and the objects; a list
// deletes only the objects of the rows the user deletes in it.
class CRowObject {
  public:
    virtual ~CRowObject() = default;
};

using RowObjectList = QList<CRowObject*>;
