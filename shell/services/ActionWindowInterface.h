#pragma once

#include <QList>
#include <cstdint>

class IActionItem;

// The action editor windows' base as the shell sees it. The action editors implement it on their window
// base; the shell finds it among a window's parents and as the view of an action-window document.
class IActionWindow {
  public:
    virtual ~IActionWindow() = default;

    // Takes the action to edit and fills the controls from its specification. The data is the application
    // file's list of action items, which the shell passes on without looking at it. Loading never marks
    // the document modified.
    virtual void LoadAction(IActionItem* item, intptr_t data) = 0;
    // Writes the controls into the action's specification; the answer is passed on to whoever asked.
    virtual int32_t SaveAction() = 0;
    // Sets the window document's command flags for the action type.
    virtual void SetCommandSet(int32_t actionType) = 0;
    // Asks up the window chain whether the action may be edited and enables the controls accordingly.
    virtual void UpdateEditableState(bool refresh) = 0;
    // Shows or hides the Properties bar with the action's property pages.
    virtual void ShowProperties() = 0;
    // When the Properties bar is visible, fills it with the action's property pages.
    virtual void RefreshPropertiesBar() = 0;
    // The application file's action items, as LoadAction was given them; empty without a list.
    virtual QList<IActionItem*> GetActionItems() const { return {}; }
};

// The HTML window of an action (its MDI frame) as the action items see it.
class IHtmlWindow {
  public:
    virtual ~IHtmlWindow() = default;

    // Shows, restores and activates the window on the page.
    virtual void ShowPage(int32_t pageId) = 0;
    // Every page writes its text into the action's specification; the answer is passed on.
    virtual int32_t StoreAllPages() = 0;
    // Every page reloads its text from the specification.
    virtual void LoadAllPages() = 0;
    // Rebuilds the window's title from the application file and the action's name.
    virtual void RefreshTitle() = 0;
    // Every page takes the text editors' colours and font again.
    virtual void ApplyOptions() = 0;
    // A Search Builder's window shows the page set of the page id; other windows ignore it.
    virtual void SetPageSet(int32_t /*pageId*/) {}
    // Enables or disables the tab (counted from 0); a disabled tab in front gives way to the first.
    virtual void EnableTab(int /*index*/, bool /*enable*/) {}
};
