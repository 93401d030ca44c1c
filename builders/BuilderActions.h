#pragma once

#include "foundation/Text.h"
#include "model/FourCC.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class CExpressionInfo;
class TQuerySpecification;

// The actions both builders put into their groups. Each takes the action's name, which the caller has
// made unique; a null result (an empty name where noted) is skipped by the caller.

inline constexpr uint32_t kIfType = FourCC("if  ");
inline constexpr uint32_t kElseIfType = FourCC("elif");

// A Results action with the HTML; null for an empty name.
std::unique_ptr<TQuerySpecification> MakeResultsSpec(const QString& name, const QString& html);
// The same with the HTML as stored bytes; the name is not tested.
std::unique_ptr<TQuerySpecification> MakeResultsSpec(const QString& name, const CText& html);
// A Direct DBMS action with the SQL.
std::unique_ptr<TQuerySpecification> MakeCustomSqlSpec(const QString& name, const QString& sql);
// An If or Else If action with one condition row; null for an empty name or another type. The operator
// may be a display text or a code.
std::unique_ptr<TQuerySpecification> MakeConditionSpec(const QString& name, uint32_t type,
                                                       const QString& left, const QString& operatorName,
                                                       const QString& right);
// The same with one condition row per entry.
std::unique_ptr<TQuerySpecification> MakeConditionSpecFromRows(const QString& name, uint32_t type,
                                                               const QList<CExpressionInfo*>& rows);
// An If or Else If action that holds when the "_function" argument names the function and the form was
// posted: a built page changes rows only from its own form, never from a link, a prefetch or a crawler (a
// GET) with the same arguments.
std::unique_ptr<TQuerySpecification> MakePostedFunctionSpec(const QString& name, uint32_t type,
                                                            const QString& function);
std::unique_ptr<TQuerySpecification> MakeElseSpec(const QString& name);
std::unique_ptr<TQuerySpecification> MakeReturnSpec(const QString& name);

// The condition text the server evaluates for the rows: each row's test in brackets, later rows joined
// by their conjunction between single blanks.
QString ConditionText(const QList<CExpressionInfo*>& rows);

// Keeps only 0-9, A-Z, a-z and "_": a name usable as a form field or argument.
void MakeHTMLName(QString& text);
QString HTMLNameOf(const QString& text);
// The names of the SQL actions of one build. A column's name is its first 27 characters cleaned, then
// "_SQL", numbered where the name is already taken (the base shortened by one after a name of 31
// characters). Each base goes on from the last name it tried, since every name before it is taken, and
// passes the numbers found taken under the base it has come to, by it or by any other base shortened
// alike, in one step: naming n columns costs about n look-ups, and one per shortening (27 at most a base).
class TSqlActionNames {
  public:
    TSqlActionNames();
    QString Take(const QString& columnName);

  private:
    // Where a base's names go on: the base as shortened so far, and the last name tried with its number.
    struct Cursor {
        QString base;
        QString name;
        int number = 0;
    };
    const QString suffix_;
    QSet<QString> taken_;
    QHash<QString, Cursor> cursors_;
    // Per base as shortened, the numbers found taken, as runs: each maps to a later number, every number
    // from it to that one (excluded) taken.
    QHash<QString, QHash<int, int>> takenRuns_;
};
// Quotes inside a meta-tag value become <@SQ> and <@DQ>.
void EscapeMetaTagQuotes(QString& text);

// Tells the user in the main window's status bar what Build Actions did: the names of the actions built,
// or that nothing was built (after the message that said why, when there was one).
void ShowBuildOutcome(const QStringList& builtActions);
