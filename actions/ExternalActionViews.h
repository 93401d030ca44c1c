#pragma once

#include "controls/ExternalActionListCtrl.h"

#include <QString>
#include <QWidget>
#include <cstdint>

class CActionMatch;
class CText;
class QLineEdit;
class QRadioButton;

// One page of the External editor: its own controls and parameter grid over values the window lends it
// while it is the current page. The grid shows the window's parameter rows.
class CExternalActionView : public QWidget {
  public:
    // Control ids of the pages.
    enum : int {
        kGrid = 1310,
        kDllEdit = 1366,
        kTargetEdit = 1321,
        kEventClassEdit = 1368,
        kEventCodeEdit = 1325,
        kCommandEdit = 1367,
        kServerEdit = 1408,
        kPortEdit = 1409,
        kClassButton = 1406,
        kBeanButton = 1407,
        kPathEdit = 1405,
    };

    CExternalActionView(CExternalActionListCtrl::Mode mode, RowObjectList* params, QWidget* parent);

    QString server;
    QString port;
    int32_t bean = 0;
    QString mainText;
    uint32_t eventClass = 0;
    uint32_t eventId = 0;

    CExternalActionListCtrl* GetParamGrid() { return &grid_; }
    int32_t Mode() const { return grid_.mode; }

    // The members into the controls, the grid reloaded and renumbered.
    void RefreshView();
    // The controls into the members.
    void StoreControls();
    void SetEventClass(uint32_t code) { eventClass = PaddedCode(code); }
    void SetEventId(uint32_t code) { eventId = PaddedCode(code); }
    void EndParamEdit() { grid_.EndCellEdit(true); }
    void EnableControls(bool editable);
    bool GetFindContext(CActionMatch& match, bool fromStart);
    // Whether the page shows the property: a numbered grid shows each row's number, not its keyword.
    bool ShowsProperty(int32_t property) const;
    // stored: the found property's stored text.
    void ShowFoundText(const CActionMatch& match, const CText& stored);
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText, const QString& replacement);

    // A four-character code from text: blanks overwritten by its first (at most four) characters.
    static uint32_t CodeFromText(const QString& text);
    static QString TextFromCode(uint32_t code);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static uint32_t PaddedCode(uint32_t code) { return CodeFromText(TextFromCode(code)); }
    QLineEdit* Edit(int id) const;
    // The edit that shows a find property; null for the grid's properties and unknown ones.
    QLineEdit* EditOfProperty(int32_t property) const;
    void AddEdit(int labelId, const char* label, int id, int limit);
    void OnCodeEdited(QLineEdit* edit);

    CExternalActionListCtrl grid_;
    QRadioButton* classButton_ = nullptr;
    QRadioButton* beanButton_ = nullptr;
};

class CExternalWinView : public CExternalActionView {
  public:
    CExternalWinView(RowObjectList* params, QWidget* parent)
        : CExternalActionView(CExternalActionListCtrl::kDllMode, params, parent) {}
};
class CExternalAppleView : public CExternalActionView {
  public:
    CExternalAppleView(RowObjectList* params, QWidget* parent)
        : CExternalActionView(CExternalActionListCtrl::kAppleEventMode, params, parent) {}
};
class CExternalUnixView : public CExternalActionView {
  public:
    CExternalUnixView(RowObjectList* params, QWidget* parent)
        : CExternalActionView(CExternalActionListCtrl::kCommandLineMode, params, parent) {}
};
class CExternalJavaView : public CExternalActionView {
  public:
    CExternalJavaView(RowObjectList* params, QWidget* parent)
        : CExternalActionView(CExternalActionListCtrl::kJavaMode, params, parent) {}
};
