#pragma once

// The coloured editing control of the HTML window. It owns no document: before every change it asks its
// parent (WM_QUERY_EDITABLE; 0 refuses, silently) and after every change it tells its parent with
// EN_CHANGE, whatever the change did to the text's length.

#include "editors/SyntaxColorEdit.h"
#include "editors/TextEditWindow.h"

#include <QPointer>

class CWinQueryDocument;

// A control's notification to its parent: wParam the notification code in the high word and the control
// id in the low word, lParam the control.
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t EN_CHANGE = 0x0300;

class CHTMLEditCtrl : public CTextEditWindow, public CSyntaxColorEdit {
  public:
    explicit CHTMLEditCtrl(int controlId, QWidget* parent = nullptr);

    int ControlId() const { return controlId_; }
    // The application file of the action being edited: the file Find and Replace search.
    void SetOwningDocument(CWinQueryDocument* document);
    CWinQueryDocument* OwningDocument() const;
    // The length of the whole text when the parent was last told of a change.
    void SetRememberedLength(int length) { rememberedLength_ = length; }
    int RememberedLength() const { return rememberedLength_; }

    void OnFind();
    void OnReplace();

  protected:
    bool AskEditable() override;
    void OnTextChanged() override;
    void InsertMetaTag() override;

  private:
    int controlId_;
    int rememberedLength_ = 0;
    QPointer<CWinQueryDocument> owningDocument_;
};
