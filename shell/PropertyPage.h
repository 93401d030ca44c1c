#pragma once

#include "platform/DialogControls.h"
#include "platform/PropertySheet.h"
#include "shell/resources/AppIds.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <cstdint>

class CText;
class CTextMatch;
class QGridLayout;
class QLabel;

// Base of every page the Properties bar shows. The page's owner keeps it, gives it the object to show and
// sets whether that object may be changed; the page enables its input controls from that flag. Edits go
// into the object at once: there is no Apply step.
class CPropertyDlgPage : public PropertyPage {
  public:
    // Which size the bar takes for a page.
    enum class BarSize { Standard, Assign, DataSource, SnippetFolder, Snippet, Table };

    CPropertyDlgPage() : CPropertyDlgPage(AppIds::IDD_NO_PROPERTIES, 0) {}
    // A caption id of 0 takes the template's caption.
    CPropertyDlgPage(ResourceId templateId, ResourceId captionId) : PropertyPage(templateId, captionId) {}

    bool IsEditable() const { return editable_ != 0; }
    void SetEditable(bool editable) { editable_ = editable ? 1 : 0; }

    // Enables or disables the page's controls from the editable flag; nothing in the base.
    virtual void UpdateControls() {}
    virtual BarSize GetBarSize() const { return BarSize::Standard; }

    bool OnSetActive() override;

  protected:
    // Makes the page the active page of the sheet that holds it.
    void ActivateInSheet();

  private:
    int32_t editable_ = 1;
};

// Takes the page out of the Properties bar's sheet that shows it (the sheet then shows its default page
// when it is left empty); nothing when no sheet holds it.
void TakePageOutOfSheet(CPropertyDlgPage* page);

// A page a window owns and lends to the Properties bar. Going, it leaves the bar first; and since the bar's
// sheet parents the pages it shows, a page the sheet already deleted is not deleted again.
template <typename Page>
class OwnedPropertyPage {
  public:
    OwnedPropertyPage() : page_(new Page) {}
    ~OwnedPropertyPage() {
        if (page_ == nullptr) return;
        TakePageOutOfSheet(page_.data());
        delete page_.data();
    }
    OwnedPropertyPage(const OwnedPropertyPage&) = delete;
    OwnedPropertyPage& operator=(const OwnedPropertyPage&) = delete;
    Page* operator->() const { return page_.data(); }
    Page* get() const { return page_.data(); }

  private:
    QPointer<Page> page_;
};

// A multi-line edit that refuses typing or pasting beyond a number of characters, as a line edit does.
class CLimitedTextEdit : public QPlainTextEdit {
  public:
    explicit CLimitedTextEdit(int maxLength, QWidget* parent = nullptr)
        : QPlainTextEdit(parent), maxLength_(maxLength) {}

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    // How many more characters fit when the selection is replaced.
    int Room() const;

    int maxLength_;
};

// Building pages: a control with its id, and a row of a page's grid (a label and the control beside it).
template <typename Control>
Control* WithId(Control* control, int id) {
    SetControlId(control, id);
    return control;
}
QLabel* AddPropertyRow(QGridLayout* grid, const QString& label, QWidget* control);

// A stored text as an edit shows it, and an edited text stored back in the encoding the stored text had
// (false, with the text unchanged, when a character cannot be stored). Stored line ends are CR LF.
QString ShownText(const CText& stored);
bool StoreShownText(const QString& shown, CText& stored);
// Selects in the edit what the match found in the stored text it shows, and scrolls it into view.
void SelectMatch(QWidget* edit, const CText& stored, const CTextMatch& match);
// Replaces the edit's selection, as an edit the user can undo. Taken only when the edit then holds its text
// with exactly the selection replaced; otherwise it stays as it was: a missing, disabled or read-only edit,
// a line edit whose limit the new text passes, and one that turns the text down (a validator) refuse.
enum class EditReplacement { kTaken, kNotShown, kReadOnly, kTooLong, kNotTaken };
EditReplacement ReplaceSelectionInEdit(QWidget* edit, const QString& replacement);
