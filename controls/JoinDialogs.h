#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>

class QLabel;
class QListWidget;

// Asked when columns of a table without a join are dropped: Define (OK, later flag 0), Later (OK, later
// flag 1) or Cancel.
class CPromptJoinDlg : public QDialog {
  public:
    enum : int { kLaterButton = 1107, kIcon = 1385, kText = 1369 };

    explicit CPromptJoinDlg(QWidget* parent = nullptr);

    // The table named in the question, set before the dialog runs.
    void SetTableName(const QString& name) { tableName_ = name; }
    bool IsLater() const { return later_ != 0; }

    void OnInitDialog();
    void OnLater();
    // The question's text is set before the dialog is first sized for showing, so that it fits the text.
    void setVisible(bool visible) override;

  private:
    QString tableName_;
    int32_t later_ = 0;
    QLabel* text_;
    bool initialized_ = false;
};

// What a drop's join question got: the window may close while it is open, and the drop then ends there.
enum class JoinAnswer { NotAsked, Define, Later, Cancel, WindowClosed };

// Asks whether to define the join of the dropped table now; the question belongs to the window and goes
// with it when the window closes.
JoinAnswer AskJoin(QWidget* window, const QString& table);

// Lists, sorted, the tables of a query that no join names yet.
class CNotJoinedTablesDlg : public QDialog {
  public:
    enum : int { kTableList = 1384 };

    explicit CNotJoinedTablesDlg(QWidget* parent = nullptr);

    void AddTables(const QStringList& names) { tableNames_ << names; }
    QListWidget* TableList() const { return list_; }

    void OnInitDialog();
    // Runs the dialog over the names; what the query check shows.
    static void Show(const QStringList& names);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QStringList tableNames_;
    QListWidget* list_;
    bool initialized_ = false;
};
