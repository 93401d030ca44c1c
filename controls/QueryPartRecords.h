#pragma once

#include "controls/QueryPartInfo.h"

#include <QByteArray>
#include <QList>

class CData;
struct CriterionRecord;
struct JoinRecord;
struct ValueRecord;
class CCriteriaArray;
class TSearchSpecification;

// Conversions between the rows of the action editors and the records of the action's specification.
// A field the row shows as it was read keeps its bytes; an edited one is cut to 127 bytes at a character
// boundary and written in the encoding that field was read in.

// The type code stays unknown; a record without conjunction gives "and ".
void ReadCriteriaRecord(const CriterionRecord& record, CCriteriaInfo& row);
// One record per row. An edited conjunction of the first row or of a row below a separator (a row without
// column) is written empty, so is the edited value of "Is Null" and "Is Not Null".
void WriteCriteriaRecords(const QList<CCriteriaInfo*>& rows, CCriteriaArray& records);
// The row as a record with the column and table texts given; firstOfGroup as for the rows above.
void WriteCriterionRecord(const CCriteriaInfo& row, const QString& column, const QString& table,
                          bool firstOfGroup, CriterionRecord& record);

// The row's table is the action's own ("owner.table" or "table").
void ReadValueRecord(const ValueRecord& record, const QString& actionTable, CValueInfo& row);
void WriteValueRecord(const CValueInfo& row, ValueRecord& record);

// The stored outer-join text is not read (the operator carries outer joins); the sides' tables are
// qualified from the catalog.
void ReadJoinRecord(const JoinRecord& record, CJoinInfo& row);
void WriteJoinRecord(const CJoinInfo& row, JoinRecord& record);

// Completes the table, owner and type of rows just read: from the specification's column catalog first,
// then from the current data source's catalog; a row whose table neither knows keeps it with an unknown
// type, and a row without a table takes its row kind.
void ResolveColumnRows(TSearchSpecification* specification, const QList<CColumnBaseInfo*>& rows);

// The records a page last read or wrote, kept as bytes. A page writes its records only when they differ
// from these, so that showing an action never rewrites what it stored.
class CStoredRecords {
  public:
    void Remember(const CData& records);
    // Whether the records differ from the remembered ones, which they then replace.
    bool Changed(const CData& records);
    bool Holds(const CData& records) const;

  private:
    QByteArray bytes_;
};
