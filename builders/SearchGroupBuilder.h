#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class CActionItem;
class QWidget;
class CCriteriaArray;
class CJoinCriteriaArray;
class TSearchBuilder;
class TQuerySpecification;

// Replaces the children of a Search Builder group by the chain that implements its front end: the search
// form, the record list, the detail page, its updates and delete, and the answer to an unknown function,
// each branch under its If or Else If. The page models must hold the window's committed edits and tables.
class CSearchGroupBuilder {
  public:
    // The owner is the window whose question the build may ask; the document and group go with it.
    CSearchGroupBuilder(QWidget* owner, TSearchBuilder& document, CActionItem& group);

    // False, with the group as it was, when the pages lack columns or keys, an update or the delete lacks
    // its key criteria, the user keeps the links to a missing detail page (or the owner closes while
    // asked), or the tree refuses to clear the group.
    bool Build(const CJoinCriteriaArray& searchJoins, const CJoinCriteriaArray& detailJoins);
    // The names of the actions the last Build put into the group, in tree order.
    const QStringList& BuiltNames() const { return builtNames_; }

    // The name of the Direct DBMS action of each search column whose fixed value is an SQL statement, in
    // display order (empty for the other columns), unique among themselves and not yet in the file.
    QStringList MakeSqlActionNames() const;

  private:
    struct Generated {
        std::unique_ptr<TQuerySpecification> specification;
        QString parentName;
        bool dataSource = false;
    };

    bool CheckPages();
    // False, telling the user, when an update or the delete would find no key criterion for its table.
    bool CheckKeyCriteria() const;
    // The name made unique in the application file and among the names generated so far.
    QString UniqueName(const QString& base);
    // Adds the action under the parent; the answer is its unique name (empty for a null specification).
    QString Add(std::unique_ptr<TQuerySpecification> specification, const QString& parentName,
                bool dataSource = false);
    QString AddBranch(const QString& ifName, const QString& elseIfName, bool first, const QString& function);
    // An Else If branch for the function that runs for a posted form only.
    QString AddPostedBranch(const QString& elseIfName, const QString& function);
    // The SQL actions of the search columns under the parent; the criteria of a search built from the
    // search page then read their final names.
    void AddSqlActions(const QString& parentName);
    void RetargetSqlCriteria(TQuerySpecification& search) const;
    void AddUpdates(const QString& parentName);
    std::unique_ptr<TQuerySpecification> MakeUpdateSpec(const QString& name, const QString& table) const;

    QWidget* owner_;
    TSearchBuilder& document_;
    CActionItem& group_;
    std::vector<Generated> generated_;
    QStringList usedNames_;
    // Final names of the SQL actions, by the search column's place in display order.
    QStringList sqlActionNames_;
    QStringList builtNames_;
};
