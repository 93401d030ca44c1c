#pragma once

#include "actions/ActionWindow.h"
#include "platform/PropertySheet.h"

#include <QPointer>
#include <memory>

class CDataSourceDragList;
class CSQLActionPage;
class CSQLActionResultsPage;
class CSQLActionSQLTextPage;
class TCustomSpecification;

// The "Custom SQL" sheet of the Direct DBMS editor: the SQL page and the Results page.
class CCustomSQLActionSheet : public PropertySheet {
  public:
    enum Page : int { kSqlPage = 0, kResultsPage = 1 };

    explicit CCustomSQLActionSheet(QWidget* parent);
    ~CCustomSQLActionSheet() override;

    CSQLActionSQLTextPage* SqlPage() const { return sqlPage_.get(); }
    CSQLActionResultsPage* ResultsPage() const { return resultsPage_.get(); }
    QList<CSQLActionPage*> Pages() const;
    CSQLActionPage* ActivePage() const;

    TCustomSpecification* specification = nullptr;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::unique_ptr<CSQLActionSQLTextPage> sqlPage_;
    std::unique_ptr<CSQLActionResultsPage> resultsPage_;
};

// The editor of the Direct DBMS action: SQL written by hand, sent to the action's data source. Tables and
// columns dropped from the Data Sources pane give the action their data source and, while the SQL page is
// shown, their names at the pointer.
class CCustomSQLActionWindow : public CActionWindow {
  public:
    explicit CCustomSQLActionWindow(QWidget* parent = nullptr);
    ~CCustomSQLActionWindow() override;

    void OnInitialUpdate() override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    void SetWindowTitle(const QString& caption) override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;
    void EnableControls() override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

    CCustomSQLActionSheet* Sheet() const { return sheet_; }
    QString GetCaption() const { return caption_; }
    // The drop of tables and columns from the Data Sources pane.
    void OnColumnsDrop(const CDataSourceDragList* payload);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPointer<CCustomSQLActionSheet> sheet_;  // gone once the form is being destroyed
    QString caption_;
    TCustomSpecification* specification_ = nullptr;
    bool ready_ = false;
};
