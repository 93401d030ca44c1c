#pragma once

#include "actions/ActionWindow.h"
#include "actions/ExternalActionViews.h"

#include <array>

class QComboBox;
class QLabel;
class TQuerySpecification;

// The editor of the External action: a DLL call, an Apple event, a command line or a Java class, each on
// its own page below the type list. The pages share the window's values and parameter rows, so changing
// the type keeps the main text and the parameters. Saving gives the action the specification class its
// type needs.
class CExternalActionWindow : public CActionWindow {
  public:
    enum : int { kTypeList = 1365, kLine = 1638 };
    enum Type : int { kDll = 0, kAppleEvent = 1, kCommandLine = 2, kJava = 3 };

    explicit CExternalActionWindow(QWidget* parent = nullptr);
    ~CExternalActionWindow() override;

    CExternalActionView* CurrentView() const { return current_; }
    CExternalActionView* ViewOfType(Type type) const { return views_[type]; }
    QComboBox* TypeList() const { return typeList_; }

    void OnInitialUpdate() override;
    void LoadAction(IActionItem* item, intptr_t data) override;
    int32_t SaveAction() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    bool ShowsFoundText(const CActionMatch& match) const override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                          const QString& replacement) override;
    void EnableControls() override;

    void ShowCurrentView();
    void LayoutCurrentView();
    void PullFromView();
    void PushToView();
    void OnTypeChanged();

    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int ViewTop() const;
    // The action's specification replaced by a new one of the type code, keeping what every action has;
    // the new one, or the old one when it already has the code.
    TQuerySpecification* SpecificationOfType(uint32_t typeCode);
    void LoadExternal();
    void LoadJava();
    void SaveExternal();
    void SaveJava();

    RowObjectList params_;
    QLabel* typeLabel_;
    QComboBox* typeList_;
    std::array<CExternalActionView*, 4> views_{};
    CExternalActionView* current_ = nullptr;
    QString server_;
    QString port_;
    int32_t bean_ = 0;
    QString mainText_;
    uint32_t eventClass_ = 0;
    uint32_t eventId_ = 0;
    uint32_t kind_;
    int32_t java_ = 0;
};
