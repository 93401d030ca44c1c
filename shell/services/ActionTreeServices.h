#pragma once

// What the application-file documents, the action-window documents and the frames need of the action tree
// and its items. The action tree implements these on its window and items; the shell reaches them only
// through these interfaces.

#include <QList>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "model/QueryDocument.h"

class CDSPref;
class CWinQueryDocument;
class TQuerySpecification;

// Action types of the tree's items.
namespace action_type {
inline constexpr int32_t kSearch = 1;
inline constexpr int32_t kInsert = 2;
inline constexpr int32_t kUpdate = 3;
inline constexpr int32_t kDelete = 4;
inline constexpr int32_t kDirectDbms = 5;
inline constexpr int32_t kBeginTransaction = 6;
inline constexpr int32_t kEndTransaction = 7;
inline constexpr int32_t kResults = 8;
inline constexpr int32_t kMail = 9;
inline constexpr int32_t kFile = 10;
inline constexpr int32_t kScript = 11;
inline constexpr int32_t kExternal = 12;
inline constexpr int32_t kAssign = 13;
inline constexpr int32_t kGroup = 14;
inline constexpr int32_t kIf = 15;
inline constexpr int32_t kElseIf = 16;
inline constexpr int32_t kElse = 17;
inline constexpr int32_t kWhileLoop = 18;
inline constexpr int32_t kForLoop = 19;
inline constexpr int32_t kBreak = 20;
inline constexpr int32_t kBranch = 21;
inline constexpr int32_t kReturn = 22;
inline constexpr int32_t kSearchBuilder = 23;
inline constexpr int32_t kNewRecordBuilder = 24;
}  // namespace action_type

// Attribute bit of an item whose action pushes its results.
inline constexpr uint16_t kPushAttributeBit = 8;

// One action of the tree.
class IActionItem {
  public:
    virtual ~IActionItem() = default;

    virtual int32_t GetActionType() const = 0;
    virtual QString GetName() const = 0;
    // The item's specification (owned by the item's tree); null for none.
    virtual TQuerySpecification* GetSpecification() const = 0;
    // Attaches the specification and recomputes the attribute bits.
    virtual void SetSpecification(TQuerySpecification* specification) = 0;
    virtual uint16_t GetAttributeBits() const = 0;
    virtual void SetAttributeBits(uint16_t bits) = 0;
    // Tells the item's open HTML window to show the page; false when the item has none.
    virtual bool RefreshHtmlWindow(int32_t pageId) = 0;
    // The item's open HTML window re-applies the text options to its pages; nothing without one.
    virtual void ApplyOptionsToHtmlWindow() = 0;
    // Where the editor window was last, in MDI-area coordinates; empty when never placed.
    virtual QRect GetEditorWindowRect() const = 0;

    // Property pages: the action's type name and data source, its comment in the tree.
    // The display name of the action's type; false, with an empty name, for an unknown type.
    virtual bool GetTypeName(QString& name) const = 0;
    virtual bool UsesDataSource() const = 0;
    // Shows the specification's comment in the tree's Comments column and reports the file modified.
    virtual void RefreshComment() = 0;
    // Lets the user choose the data source and opens it; picked (may be empty) is told whether the action
    // has one afterwards, once the open has ended, and never when the action is gone by then. With
    // onlyWhenUnset an action that already has one keeps it without asking.
    virtual void PickDataSource(bool onlyWhenUnset, std::function<void(bool picked)> picked) = 0;
    // Writes the descriptor (an empty one when null or not open in the browser) into the specification;
    // nothing while the file may not be modified or the action uses no data source.
    virtual void ApplyDataSource(const CDSPref* descriptor) = 0;
    // No specification, no data source of its own kind, or an unset one.
    virtual bool LacksDataSource() const = 0;
    // Qualifies the action's table names from the browser's catalog of the data source.
    virtual void QualifyTablesFromCatalog(const CDSPref* descriptor) = 0;
};

// The view of an application file: the tree of its actions.
class IActionsWindow {
  public:
    virtual ~IActionsWindow() = default;

    // Stores the pending edits of the open action windows and gives the document a new specification tree
    // built from clones of the items' specifications; false, with the document's tree kept, when the items
    // cannot be arranged into one.
    virtual bool UpdateDocumentFromTree() = 0;
    // Stores the pending edits of the open action windows and gives the actions as a save writes them, in
    // file order, sharing the copies of the actions not edited since the last save; none when the items
    // cannot be arranged into a tree.
    virtual std::optional<WrittenActions> ActionsForWriting() = 0;
    // Every action item of the file as it stands now.
    virtual QList<IActionItem*> GetActionItems() const = 0;
    // Builds the tree of items again from the document.
    virtual void RebuildTree() = 0;
    virtual void RefreshCurrentAttributes() = 0;
    // Redraws every item; the document's title changed.
    virtual void RefreshItems() = 0;
    virtual void RefreshPropertiesBar() = 0;
    virtual void SetRootTitle(const QString& title) = 0;
    virtual void MarkAncestorsChanged(IActionItem* item) = 0;
    // The frame became active: the tree's selection becomes the document's current item.
    virtual void OnFrameActivated() = 0;
    // A new item for the specification, which it then owns; null when none can be made.
    virtual IActionItem* ItemFromSpecification(TQuerySpecification* specification) = 0;
    // Makes an action name unique in the application file, at most 31 characters long.
    virtual void MakeUniqueName(QString& name) = 0;
    // The application file's comment, shown on the root of the tree.
    virtual void SetFileComment(const QString& comment) = 0;
    virtual void SetDocumentDebugFlag(bool on) = 0;
    // Marks the application-file document modified or not.
    virtual void SetModified(bool modified) = 0;
};

// Opening the windows of an action, which the application does through its action templates.
class IActionWindowServices {
  public:
    virtual ~IActionWindowServices() = default;

    // Opens the HTML window of the item on the page.
    virtual void OpenHtmlWindow(int32_t pageId, CWinQueryDocument* document, IActionItem* item) = 0;
};

// The program hands its implementation over at start-up; null (the default) while there is none.
void SetActionWindowServices(IActionWindowServices* services);
IActionWindowServices* GetActionWindowServices();

// The Actions palette of the main frame, which keeps one prototype action per tool.
class IActionsPalette {
  public:
    virtual ~IActionsPalette() = default;

    // The prototype of a tool command 32821 to 32844, whose type and name a new action takes; null for any
    // other id.
    virtual IActionItem* GetPrototype(int32_t commandId) const = 0;
};
