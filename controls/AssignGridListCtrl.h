#pragma once

#include "controls/GridListCtrl.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <functional>
#include <memory>

class CAssignCookiePropertyPage;
class CAssignDropTarget;
class CAssignGeneralPropertyPage;
class CAssignNameEdit;
class CAssignValueEdit;
class CPropertyDlgPage;

// The list of variable assignments of the Assign editor: scope, name and value per row, with the cookie
// settings of a row kept beside them and shown on the row's property pages in the Properties bar. Names
// and values are edited in place with editors of their own (the value over several lines); text dropped
// from other programs that names an assignment becomes a row; rows dragged out carry their scope, name and
// value (WM_ASSIGN_ROWS_DROP).
class CAssignGridListCtrl : public CGridListCtrl {
  public:
    // One assignment. The value keeps CR LF line ends while it is in the grid.
    class CAssignItem : public CRowObject {
      public:
        QString name;
        QString value;
        QString scope = QStringLiteral("default");
        QString expiry;  // whole minutes in decimal; empty: the cookie ends with the browser session
        QString path = QStringLiteral("/");
        QString domain;  // empty: the current server
        int32_t secure = 0;
    };
    enum Column { kScopeColumn = 0, kNameColumn = 1, kValueColumn = 2 };
    // The most bytes of dropped text that are looked at.
    static constexpr int kDropTextLimit = 0x4000;

    explicit CAssignGridListCtrl(QWidget* parent = nullptr);
    ~CAssignGridListCtrl() override;

    // "Default", "Local", "User", "Cookie", "Domain", "System".
    static QStringList ScopeTexts();
    // Text dropped on the grid: its NAME, VALUE and SCOPE; false without a name keyword or when the name
    // is a quote that is never closed.
    static bool ParseDroppedAssignment(const QString& text, QString& scope, QString& name, QString& value);
    // The first word of the text, or the text between the double quotes it starts with (false when they
    // are not closed); trimmed of white space.
    static bool ParseAssignmentValue(const QString& text, QString& value);
    // Whether dropped text would make a row: a name keyword and a known (or no) scope.
    static bool AcceptsDroppedText(const QString& text);

    void RegisterDropTarget();
    CAssignDropTarget* DropTarget() const { return dropTarget_.get(); }
    // A new row with the scope "Default" and the name, its pages shown and its name being edited.
    void AddAssignment(const QString& name);
    // A row from dropped text; the selection marker as value opens the value editor on it.
    void AddDroppedAssignment(const QString& name, const QString& value, const QString& scope);
    void SetCurrentRowCell(int column, const QString& text);
    // The row's pages (the selected row's for -1) become the Properties bar's, the Cookie page only for
    // a cookie row.
    void ShowItemProperties(int row = -1);
    CAssignItem* ItemAt(int row) const;

    CAssignGeneralPropertyPage* GeneralPage() const;
    CAssignCookiePropertyPage* CookiePage() const;
    QLineEdit* NameEditor() const { return nameField_; }
    QPlainTextEdit* ValueEditor() const { return valueField_; }

    // The window's context menu, which the grid's own menu gives way to.
    std::function<void(const QPoint& globalPoint, bool fromKeyboard)> contextMenuHandler;

    bool GetRowTexts(CRowObject* row, QStringList& texts) const override;
    bool IsCellEditable(int column, int row) const override;
    bool IsComboColumn(int column) const override { return column == kScopeColumn; }
    void PrepareColumnEditor(int column) override;
    bool SetCellText(int row, int column, const QString& text) override;
    bool IsEditorActive() const override;
    int BeginCellEdit(int row, int column) override;
    void EndCellEdit(bool store) override;
    void RepositionEditor() override;
    std::unique_ptr<CRowObject> CreateRowFromColumn(const CColumnInfo* column) override;
    bool AcceptDroppedDataSource(const CDataSourceDragList* payload) override;
    std::unique_ptr<CDataSourceDragList> MakeDragPayload(const QPoint& screenPoint, bool ctrl) override;
    void DropPayload(QWidget* target, std::unique_ptr<CDataSourceDragList> payload) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OnSelectionChanged();
    // Appends the row object with its list row, selected, its pages shown.
    int AppendItem(std::unique_ptr<CAssignItem> item);
    QList<CPropertyDlgPage*> PagesOf(const CAssignItem& item) const;
    // The editor of a column of its own: the name or value field, null for the scope.
    QWidget* OwnEditor(int column) const;

    QLineEdit* nameField_;
    CAssignNameEdit* nameEdit_;
    QPlainTextEdit* valueField_;
    CAssignValueEdit* valueEdit_;
    struct Pages;
    std::unique_ptr<Pages> pages_;
    std::unique_ptr<CAssignDropTarget> dropTarget_;
};

// Takes text dragged onto the assignment grid from other programs and panes.
class CAssignDropTarget : public QObject {
  public:
    explicit CAssignDropTarget(CAssignGridListCtrl* grid);
    bool OnDragOver(const QMimeData* data) const;
    bool OnDrop(const QMimeData* data);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // At most the first kDropTextLimit bytes of the dropped text; empty without text.
    static QString DroppedText(const QMimeData* data);
    CAssignGridListCtrl* grid_;
};
