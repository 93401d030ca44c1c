#pragma once

#include "actions/ActionWindow.h"
#include "controls/AssignGridListCtrl.h"
#include "model/specs/AssignSpecification.h"
#include "platform/ModelText.h"

#include <QHash>
#include <QStringList>
#include <array>

// The editor of the Assign action: one grid row per assignment. Saving writes the assignment records and
// the whole action as @ASSIGN tags into the results HTML. Its context menu offers the variable names that
// the file's Assign actions set.
class CAssignActionWindow : public CActionWindow {
  public:
    enum : int { kGrid = 1429 };
    static constexpr ResourceId kFirstVariableCommand = 4352;
    static constexpr int kMaxDocumentVariables = 32;

    explicit CAssignActionWindow(QWidget* parent = nullptr);
    ~CAssignActionWindow() override;

    CAssignGridListCtrl& Grid() { return grid_; }

    void OnInitialUpdate() override;
    void OnActivateView(bool activate, View* activated, View* deactivated) override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;
    void EnableControls() override;

    // The tags of every named row, one after another.
    QString BuildAssignTags() const;
    // The names the file's Assign actions set, each once, in the order first seen.
    QStringList CollectDocumentVariables() const;
    // The context menu: Document Variable (at most 32 names), Insert, Delete, Properties.
    std::vector<MenuItem> ContextMenu();
    void OnContextMenu(const QPoint& globalPoint, bool fromKeyboard);
    void OnInsertAssignment();
    // A row with nothing in it yet, as an action without assignments opens with; false when not editable.
    bool AddBlankAssignment();
    void OnDocumentVariable(CommandId id);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // The encodings each loaded row's texts were stored in: name, value, scope, expiry, path, domain.
    using RowEncodings = std::array<TextEncoding, 6>;
    // A row as it was loaded, and the record it was loaded from.
    struct LoadedRow {
        QStringList fields;
        TAssignItem record;
    };
    int Margin() const;
    // Whether the rows differ from those loaded: in number, order or any field.
    bool RowsEdited() const;
    // The grid column of a find property; -1 for none.
    static int ColumnOfProperty(int32_t property);
    void LayoutGrid();

    CAssignGridListCtrl grid_;
    TAssignSpecification* specification_ = nullptr;
    RowObjectList rows_;
    QHash<const CRowObject*, RowEncodings> encodings_;
    QList<const CRowObject*> loadedOrder_;
    QHash<const CRowObject*, LoadedRow> loaded_;
    QStringList variables_;
};
