/*
 * Each double answers from public fields that a test sets beforehand and counts or lists the calls
 * it gets, so a test can check them afterwards. A FakeActionsWindow joins a document as one of its
 * views and gives out the items a test put in its list, or makes new ones for a specification.
 * FakeActionWindow records what reaches an editor window, and FakeActionWindowServices registers
 * itself for as long as it lives. Specifications and listed items are held by bare pointer and
 * stay the test's to keep alive; the tree owns just the items it makes itself.
 */
#pragma once

// Stand-ins for the action tree, its items and the action editor windows, which the shell reaches only
// through its service interfaces.

#include "model/QuerySpecification.h"
#include "model/SpecificationFactory.h"
#include "platform/View.h"
#include "shell/WinQueryDocument.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ActionWindowInterface.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FakeActionItem : public IActionItem {
  public:
    explicit FakeActionItem(int32_t type, TQuerySpecification* specification = nullptr)
        : type(type), specification(specification) {}

    int32_t GetActionType() const override { return type; }
    QString GetName() const override { return name; }
    TQuerySpecification* GetSpecification() const override { return specification; }
    // Counts each call, also one that attaches the same specification again or null. The one held
    // before is not deleted.
    void SetSpecification(TQuerySpecification* attached) override {
        specification = attached;
        ++attachCount;
    }
    uint16_t GetAttributeBits() const override { return bits; }
    void SetAttributeBits(uint16_t value) override { bits = value; }
    // A page asked for without an HTML window is refused and not listed, so refreshedPages holds
    // just the pages that were shown.
    bool RefreshHtmlWindow(int32_t pageId) override {
        if (!hasHtmlWindow) return false;
        refreshedPages.push_back(pageId);
        return true;
    }
    void ApplyOptionsToHtmlWindow() override { optionsApplied += hasHtmlWindow ? 1 : 0; }
    QRect GetEditorWindowRect() const override { return editorRect; }
    // The caller's text is overwritten even when the answer is false, in which case it comes back
    // empty.
    bool GetTypeName(QString& name) const override {
        name = typeName;
        return !name.isEmpty();
    }
    bool UsesDataSource() const override { return usesDataSource; }
    void RefreshComment() override { ++commentRefreshes; }
    // Answers at once, or when the test calls AnswerPick while picksWait is set.
    void PickDataSource(bool, std::function<void(bool)> picked) override {
        // Counted when the choice is asked for, not when it is answered, so a waiting pick already
        // shows here.
        ++dataSourceChanges;
        // The stored function holds this item by pointer, so the item must outlive a waiting pick.
        // chooseDataSource runs before the callback, which therefore finds any change the choice
        // made to the item.
        waitingPick = [this, picked = std::move(picked)] {
            const bool chosen = chooseDataSource(*this);
            if (picked) picked(chosen);
        };
        if (!picksWait) AnswerPick();
    }
    // The waiting function is taken out before it runs, so a callback that asks for another pick
    // can store a new one without destroying the function being run. There must be a pick waiting:
    // calling an empty std::function throws.
    void AnswerPick() { std::exchange(waitingPick, nullptr)(); }
    // Calls with a null descriptor are not counted, while ApplyDataSource lists null ones as well.
    void QualifyTablesFromCatalog(const CDSPref* descriptor) override {
        tableRefreshes += descriptor ? 1 : 0;
    }
    void ApplyDataSource(const CDSPref* descriptor) override { appliedDataSources << descriptor; }
    bool LacksDataSource() const override { return lacksDataSource; }

    int32_t type;
    TQuerySpecification* specification;
    QString name = QStringLiteral("Action");
    uint16_t bits = 0;
    bool hasHtmlWindow = false;
    // A fixed answer: ApplyDataSource does not clear it, so a test that needs the change sets it.
    bool lacksDataSource = true;
    QList<const CDSPref*> appliedDataSources;
    std::vector<int32_t> refreshedPages;
    int attachCount = 0;
    int optionsApplied = 0;
    QRect editorRect;
    QString typeName;
    bool usesDataSource = false;
    int commentRefreshes = 0;
    int dataSourceChanges = 0;
    int tableRefreshes = 0;
    // What the data-source selection does; nothing chosen by default.
    std::function<bool(FakeActionItem&)> chooseDataSource = [](FakeActionItem&) { return false; };
    // Must be set before PickDataSource is called; the choice then waits for AnswerPick.
    bool picksWait = false;
    std::function<void()> waitingPick;
};

// The tree window: records what the document asks of it.
class FakeActionsWindow : public View, public IActionsWindow {
  public:
    bool UpdateDocumentFromTree() override {
        calls << "UpdateDocumentFromTree";
        return treeWritable;
    }
    // The items' specifications copied under a root container, as they are now.
    std::optional<WrittenActions> ActionsForWriting() override {
        calls << "ActionsForWriting";
        if (!treeWritable) return std::nullopt;
        const CText rootName("ContainerSpecif__1");
        std::unique_ptr<TQuerySpecification> root(CreateSpecification(FourCC("cntr")));
        root->SetName(rootName);
        // The root names itself as its parent, and the copies below name it as theirs.
        root->SetParentName(rootName);
        WrittenActions actions{std::move(root)};
        for (IActionItem* item : items) {
            // Items without a specification are left out. With A, an item without one, and C in
            // the list, the result holds the root, A and C in that order.
            if (item->GetSpecification() == nullptr) continue;
            // The parent name is set on the copy, so the item's own specification keeps the one it
            // had.
            std::unique_ptr<TQuerySpecification> copy(item->GetSpecification()->Clone(nullptr));
            copy->SetParentName(rootName);
            actions.emplace_back(std::move(copy));
        }
        return actions;
    }
    void RebuildTree() override { calls << "RebuildTree"; }
    void RefreshCurrentAttributes() override { calls << "RefreshCurrentAttributes"; }
    void RefreshItems() override { calls << "RefreshItems"; }
    QList<IActionItem*> GetActionItems() const override { return items; }
    void RefreshPropertiesBar() override { calls << "RefreshPropertiesBar"; }
    void SetRootTitle(const QString& title) override { rootTitle = title; }
    void MarkAncestorsChanged(IActionItem*) override { calls << "MarkAncestorsChanged"; }
    void OnFrameActivated() override { calls << "OnFrameActivated"; }
    // The new item is owned by made and is not added to items, so GetActionItems does not list it.
    // The pointer stays valid when made grows, because the vector moves the owning pointers and
    // not the items. The type is kSearch whatever the specification holds.
    IActionItem* ItemFromSpecification(TQuerySpecification* specification) override {
        made.push_back(std::make_unique<FakeActionItem>(action_type::kSearch, specification));
        return made.back().get();
    }
    // Does not look for names in use: "Lookup" becomes "Lookup1", and a second call would make it
    // "Lookup11".
    void MakeUniqueName(QString& name) override { name += QLatin1Char('1'); }
    void SetFileComment(const QString& comment) override { calls << "SetFileComment " + comment; }
    // The flag is written as a number, so the entry reads "SetDocumentDebugFlag 1" or
    // "SetDocumentDebugFlag 0"; SetModified does the same.
    void SetDocumentDebugFlag(bool on) override { calls << QString("SetDocumentDebugFlag %1").arg(on); }
    void SetModified(bool modified) override { calls << QString("SetModified %1").arg(modified); }

    QStringList calls;
    QList<IActionItem*> items;
    QString rootTitle;
    // What UpdateDocumentFromTree answers: false as when the items cannot be arranged into a tree.
    bool treeWritable = true;
    std::vector<std::unique_ptr<FakeActionItem>> made;
};

// An action editor window.
class FakeActionWindow : public View, public IActionWindow {
  public:
    void LoadAction(IActionItem*, intptr_t) override {}
    int32_t SaveAction() override { return 0; }
    void SetCommandSet(int32_t) override {}
    // Keeps the argument of each call in order, so both the number of checks and their kind can be
    // compared.
    void UpdateEditableState(bool refresh) override { editableChecks.push_back(refresh); }
    void ShowProperties() override { ++propertiesShown; }
    void RefreshPropertiesBar() override { ++propertiesRefreshed; }

    std::vector<bool> editableChecks;
    int propertiesShown = 0;
    int propertiesRefreshed = 0;
};

// Records the HTML windows the documents ask for.
class FakeActionWindowServices : public IActionWindowServices {
  public:
    FakeActionWindowServices() { SetActionWindowServices(this); }
    // Leaves no services registered instead of bringing back earlier ones, so the lifetimes of two
    // such objects must not overlap.
    ~FakeActionWindowServices() override { SetActionWindowServices(nullptr); }
    void OpenHtmlWindow(int32_t pageId, CWinQueryDocument* document, IActionItem* item) override {
        opened.push_back({pageId, document, item});
    }

    // The pointers are kept as given and not owned; they may be followed only while the test keeps
    // the document and the item alive.
    struct Request {
        int32_t pageId;
        CWinQueryDocument* document;
        IActionItem* item;
    };
    std::vector<Request> opened;
};
