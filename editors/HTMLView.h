#pragma once

// One tab of the HTML window: an action window that edits one HTML text of an action, named by its page
// id, in a coloured edit control. It loads the text when given its page and stores an edited text back, in
// the line-end form the stored one had, when the page changes, when the frame asks all pages to store and
// when the window closes; an unedited text stays as stored. While the text is edited it keeps the action's
// HTML marks in the tree and the application file's modified state up to date.

#include "actions/ActionWindow.h"
#include "editors/SnippetTargetView.h"

#include <QPointer>
#include <cstdint>
#include <memory>

class CActionItem;
class CHTMLEditCtrl;

// The page ids: the action's Results, No Results and Error HTML, and the builders' page texts.
namespace html_page {
inline constexpr int32_t kResults = 3;
inline constexpr int32_t kNoResults = 4;
inline constexpr int32_t kError = 5;
inline constexpr int32_t kSearchPageSet = 5000;
inline constexpr int32_t kRecordListPageSet = 5010;
inline constexpr int32_t kRecordDetailPageSet = 5020;
}  // namespace html_page

// Whether the id is one of the fifteen pages; its tab title and icon.
bool IsHtmlPage(int32_t pageId);
ResourceId HtmlPageTitle(int32_t pageId);
ResourceId HtmlPageIcon(int32_t pageId);

class CHTMLView : public CActionWindow, public ISnippetTargetView {
  public:
    CHTMLView();
    ~CHTMLView() override;

    CHTMLEditCtrl& EditCtrl() const { return *editCtrl_; }
    int32_t GetPage() const { return pageId_; }

    void OnInitialUpdate() override;
    void SetPage(int32_t pageId, CActionItem* item, CWinQueryDocument* document);
    void SwitchPage(int32_t pageId);
    void LoadPage();
    void StorePage();
    void UpdateHtmlAttribute();
    // Selects the range of a found text (the caret at its start when empty).
    void ShowFoundRange(int start, int length);
    void InsertText(const QString& text);
    bool AcceptsSnippets() const override { return true; }
    bool InsertSnippetText(const QString& text) override;
    ITextBoundObject* GetBoundObject() const override { return nullptr; }
    void SetBoundObject(ITextBoundObject*) override {}
    void OnOptionsChanged();
    void InsertMetaTag();

    int32_t SaveAction() override;
    // The window's action in the Properties bar is the frame's, for every tab.
    void ShowProperties() override;
    void RefreshPropertiesBar() override;
    // A tab that becomes active keeps its action the file's current one.
    void OnActivateView(bool activate, View* activated, View* deactivated) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;
    // The text's own commands come first: the action window's would search the whole file and send
    // Insert Meta Tag to a form control this window does not have.
    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class TextCommands;

    CHTMLEditCtrl* editCtrl_;
    std::unique_ptr<TextCommands> textCommands_;
    int32_t pageId_ = 0;
    int32_t loaded_ = 0;
    int32_t hasText_ = 0;
    CActionItem* item_ = nullptr;
    QPointer<CWinQueryDocument> document_;
    int32_t askEditability_ = 1;
    // The line end of the stored text, which an edited text is stored with.
    QString storedLineEnd_;
};
