#pragma once

#include "controls/GridListCtrl.h"
#include "platform/View.h"
#include "shell/services/SqlQueryServices.h"

#include <QStringList>
#include <QTabWidget>
#include <QWidget>

class CSQLQueryLogs;
class CSQLQueryWindow;
class CSQLResultSet;
class QPlainTextEdit;

// The grid of the result rows: it shows the document's rows and never deletes one, nor takes drops.
class CSQLQueryGridListCtrl : public CGridListCtrl {
  public:
    explicit CSQLQueryGridListCtrl(QWidget* parent = nullptr);

    bool GetRowTexts(CRowObject* row, QStringList& texts) const override;
    // False when a column is left.
    bool DeleteAllColumns();
};

// The Results page: the grid, whose columns share the frame's width equally.
class CSQLQueryResultsPage : public QWidget {
  public:
    explicit CSQLQueryResultsPage(QWidget* parent = nullptr);

    void ShowResults(const QStringList& columnNames, CSQLResultSet& rows);
    // Forgets the rows shown (they stay the document's) and the columns.
    void Clear();
    // Blank-titled columns that fill the frame's width while there are no rows.
    void AddPlaceholderColumns();
    // "Total Rows: %d" and "Current Row: %d" in the window's status bar.
    void RefreshStatusPanes();
    CSQLQueryGridListCtrl* Grid() const { return grid_; }
    int RowCount() const { return rowCount_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    CSQLQueryWindow* Window() const;
    // The width of the frame's client area.
    int FrameClientWidth() const;

    int rowCount_ = 0;
    CSQLQueryGridListCtrl* grid_;
};

// The Log page: the running log, read-only on white, scrolled to its end.
class CSQLQueryLogsPage : public QWidget {
  public:
    explicit CSQLQueryLogsPage(QWidget* parent = nullptr);

    // Shows the log's non-empty lines; a log without any leaves the text as it was.
    void ShowLog(const CSQLQueryLogs& log);
    QPlainTextEdit* LogEdit() const { return edit_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ScrollToEnd();

    QPlainTextEdit* edit_;
};

// The two pages, "Results" then "Log".
class CSQLQueryResultsSheet : public QTabWidget {
  public:
    explicit CSQLQueryResultsSheet(QWidget* parent = nullptr);

    void ShowLogPage(const CSQLQueryLogs& log);
    void ShowResultsPage(const QStringList& columnNames, CSQLResultSet& rows);
    CSQLQueryResultsPage* ResultsPage() const { return results_; }
    CSQLQueryLogsPage* LogsPage() const { return logs_; }

  private:
    void OnPageActivated(int index);
    CSQLQueryWindow* Window() const;

    CSQLQueryResultsPage* results_;
    CSQLQueryLogsPage* logs_;
};

// The lower pane of the SQL Query window.
class CSQLQueryResultsView : public View, public ISqlQueryWindow {
  public:
    explicit CSQLQueryResultsView(QWidget* parent = nullptr);

    void ShowActionSql(IActionItem* item) override;
    CSQLQueryResultsSheet* Sheet() const { return sheet_; }

  private:
    CSQLQueryResultsSheet* sheet_;
};
