#pragma once

#include "platform/MdiChildFrame.h"
#include "platform/ModelText.h"
#include "platform/WindowMessages.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>

class CSQLQueryDocument;
class CSQLQueryLogs;
class CSQLQueryResultsView;
class CSQLQueryTextView;
class CSQLQueryToolBar;
class CSQLResultSet;
class IActionItem;
class QLabel;
class QSplitter;
class QStatusBar;

// The SQL Query window: a toolbar (data source, Max Matches, the connection commands), a splitter with the
// SQL text above and the Results and Log pages below, and a status bar whose first pane shows the
// document's progress and whose other two show the row count and the current row. Columns dropped from the
// Data Sources pane insert their names; a database action dropped from the action tree appends its SQL.
class CSQLQueryWindow : public MdiChildFrame, public IMessageHandler {
  public:
    static constexpr QSize kMinTrackSize{375, 300};
    // The first window's size: wide enough for the whole toolbar with a data source name of a dozen letters.
    static constexpr QSize kDefaultSize{500, 360};

    CSQLQueryWindow();
    ~CSQLQueryWindow() override;

    // The size the next SQL Query window opens with: the last one's outer size, the default size at first.
    static QSize NextWindowSize();

    void PreCreateWindow(CreateStruct& create) override;
    bool OnCreateClient(const CreateContext& context) override;
    void OnMDIActivate(bool active, MdiChildFrame* other) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    // Appends the SQL of a Search, Insert, Update, Delete or Direct DBMS action (once the commit that a
    // switch to its data source waits for has ended well) and activates the window: 1. Another kind of
    // action is refused with a message: 0.
    int TakeAction(IActionItem* item);

    // ---- what the document and the panes use ----
    QString GetMaxMatchesText() const;
    void SetDataSourceLabel(const QString& text);
    // The selection when there is one, else the whole text (line ends CR LF).
    void GetQueryText(QString& text) const;
    TextEncoding QueryTextEncoding() const;
    bool IsQueryTextEmpty() const;
    void AppendQueryText(const QString& text, TextEncoding encoding = TextEncoding::Utf8);
    void ShowLog(const CSQLQueryLogs& log);
    void ShowResults(const QStringList& columnNames, CSQLResultSet& rows);
    // Panes 0 (the document's status), 1 (rows) and 2 (current row).
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    const CSQLQueryLogs& GetLog() const;

    CSQLQueryDocument* GetDocument() const;
    CSQLQueryTextView* TextView() const { return textView_; }
    CSQLQueryResultsView* ResultsView() const { return resultsView_; }
    CSQLQueryToolBar* ToolBar() const { return toolBar_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void OnColumnsDrop(LPARAM payload);
    void OnTreeDrop(LPARAM payload);
    void UseSelectedDataSource(CSQLQueryDocument* document);
    // The view with the keyboard focus answers the commands first.
    void FollowFocus(QWidget* focused);

    QSplitter* splitter_ = nullptr;
    CSQLQueryToolBar* toolBar_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    QLabel* panes_[3] = {};
    CSQLQueryTextView* textView_ = nullptr;
    CSQLQueryResultsView* resultsView_ = nullptr;
};

// Makes SQL Query windows for the document template of the SQL Query document; registers the resources.
void InstallSqlQueryWindow();
void RemoveSqlQueryWindow();
