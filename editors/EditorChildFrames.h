#pragma once

// The MDI child frames of the text editor and of the HTML window.

#include "platform/DocTemplate.h"
#include "platform/MdiChildFrame.h"
#include "shell/ActionPropertyPages.h"
#include "shell/services/ActionWindowInterface.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <cstdint>
#include <vector>

class CActionItem;
class CHTMLView;
class CTextSplitterWnd;
class CWinQueryDocument;
class QTabWidget;

// The frame of a text file: its panes split into up to two rows and two columns of views of the text; a
// bound document saves its text before the frame closes, and the project tree learns when the file is no
// longer shown.
class CMDIChildTextEditWnd : public MdiChildFrame {
  public:
    static constexpr QSize kMinTrackSize{80, 60};

    CMDIChildTextEditWnd();

    bool OnCreateClient(const CreateContext& context) override;
    CTextSplitterWnd* Splitter() const { return splitter_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    CTextSplitterWnd* splitter_ = nullptr;
};

// The pages of an action type's HTML window in tab order; for a Search Builder the page set of the page
// id gives the first two. Empty for the types that have no HTML window.
std::vector<int32_t> HtmlPagesOfType(int32_t actionType, int32_t pageId);
// The page set (5000, 5010 or 5020) a Search Builder page belongs to.
int32_t PageSetOf(int32_t pageId);

// The HTML window: one tab per HTML text of the action, each a view on the window's one document.
class CMDIChildHTMLWnd : public MdiChildFrame, public IHtmlWindow {
  public:
    static constexpr QSize kMinTrackSize{300, 200};

    CMDIChildHTMLWnd();
    ~CMDIChildHTMLWnd() override;

    void PreCreateWindow(CreateStruct& create) override;
    bool OnCreateClient(const CreateContext& context) override;

    void SetAction(int32_t pageId, CWinQueryDocument* document, CActionItem* item);
    void SetPageSet(int32_t pageId) override;
    void EnableTabsForPage(int32_t pageId);
    void EnableTab(int index, bool enable) override;
    void EnableTab3(bool enable) { EnableTab(3, enable); }
    void EnableTab4(bool enable) { EnableTab(4, enable); }
    void UpdateTitle();
    void ApplyOptions() override;
    // Shows the next (step 1) or previous (-1) enabled page, wrapping round.
    void StepTab(int step);
    // Replaces the active page's selection; true only when the page then holds the text there.
    bool InsertTextInActiveView(const QString& text);
    void ShowFoundTextInActiveView(int start, int length);
    // The Properties command: shows the action's page in a hidden Properties bar; a visible bar stays.
    void OnProperties();
    // A visible Properties bar shows the window's action.
    void RefreshPropertiesBar();
    // Becoming active makes the window's action current, shows it in a visible Properties bar and its
    // columns in the Column Snippets; becoming inactive empties the Column Snippets.
    void OnMDIActivate(bool active, MdiChildFrame* other) override;
    CPropertyActionPage* ActionPage() const { return actionPage_.get(); }

    void ShowPage(int32_t pageId) override;
    int32_t StoreAllPages() override;
    void LoadAllPages() override;
    void RefreshTitle() override { UpdateTitle(); }

    QTabWidget& Tabs() const { return *tabs_; }
    CHTMLView* TabView(int index) const;
    CHTMLView* ActiveTabView() const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void ActivateTabOfPage(int32_t pageId);
    void MakeActionCurrent();
    // The Column Snippets show the columns of a Search action's select list and are empty otherwise.
    void RefreshColumnSnippets();
    // The action page showing the window's action, editable as the file is.
    CPropertyActionPage* PreparedActionPage();

    QTabWidget* tabs_ = nullptr;
    DocTemplate::ViewFactory newView_;
    QPointer<CWinQueryDocument> document_;
    CActionItem* item_ = nullptr;
    OwnedPropertyPage<CPropertyActionPage> actionPage_;
};

// Closes a window as its close box does (an HTML or action window whose action goes away).
void SendCloseMessage(QWidget* window);
