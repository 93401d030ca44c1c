/*
 * Links the fields of property pages to their Qt controls and, for application files, to a
 * TQueryDocument in memory. LoadFromObject copies the document into the page's fields and
 * UpdateData(false) moves the fields into the controls. An edit runs the other way: a change
 * signal leads to UpdateData(true), then StoreDocumentText writes the text through a document
 * setter and the window is marked modified. A refused text is not stored, and the page goes back
 * to an earlier value. The project-item pages only show texts, reached through pointers to their
 * own fields.
 */
#include "shell/FilePropertyPages.h"

#include "foundation/Text.h"
#include "model/QueryDocument.h"
#include "model/SearchEngine.h"
#include "platform/DataExchange.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace AppIds;

namespace {

// Letters (accented ones too), digits and blanks.
bool IsValidSignature(const QString& signature) {
    // Only the first three characters are looked at, and an empty text passes. "A 7" is accepted,
    // while "A-7" fails at the hyphen.
    for (QChar character : signature.left(CPropertyFilePage3::kSignatureLimit))
        if (!character.isLetter() && !character.isDigit() && character != QLatin1Char(' ')) return false;
    return true;
}

// The texts of the General page: label, control id, property id and the file's accessors.
struct DocumentText {
    const char* label;
    int controlId;
    // Ties a search match to its edit: TextIndex looks this id up, and the index it finds also
    // serves texts_ and textEdits_.
    int32_t propertyId;
    // Pointers to members let one loop and one handler serve all the texts, whichever accessor
    // each needs.
    void (TQueryDocument::*get)(CText&) const;
    void (TQueryDocument::*set)(const CText&);
};
// The position of a row is the index used in texts_ and textEdits_, so a new row also needs
// kTextCount raised, and reordering the rows reorders the page.
const DocumentText kGeneralTexts[] = {
    {"Title:", 1423, document_property::kTitle, &TQueryDocument::GetTitle, &TQueryDocument::SetTitle},
    {"Author:", 1424, document_property::kAuthor, &TQueryDocument::GetAuthor, &TQueryDocument::SetAuthor},
    {"Version:", 1425, document_property::kVersionText, &TQueryDocument::GetVersion,
     &TQueryDocument::SetVersion},
};

// setMaxLength also cuts text set by the program: a title of 100 characters shows its first 80 in
// an edit limited to 80.
QLineEdit* LimitedLineEdit(int maxLength, int id) {
    auto* edit = WithId(new QLineEdit, id);
    edit->setMaxLength(maxLength);
    return edit;
}

// Stores an edited text of the file through one of its setters; a character the stored text's encoding
// cannot hold refuses the edit.
template <typename Getter, typename Setter>
bool StoreDocumentText(TQueryDocument* document, Getter get, Setter set, const QString& text) {
    // The document's present text is read first, because StoreShownText works on an existing
    // CText. The setter runs only after it succeeds, so a refusal never reaches the document.
    CText stored;
    (document->*get)(stored);
    if (!StoreShownText(text, stored)) {
        MessageBeep();
        return false;
    }
    (document->*set)(stored);
    return true;
}

}  // namespace

// ---- the application-file pages ----

bool CPropertyFilePageBase::OnSetActive() {
    // Reloading on each activation picks up changes made to the document elsewhere since the page
    // was last in front. The fields must be loaded before UpdateData(false), which only passes on
    // what they hold.
    if (IsCreated()) {
        LoadFromObject();
        UpdateData(false);
    }
    return CPropertyDlgPage::OnSetActive();
}

// Without a window the edit is still in the document, but nothing here records that it is unsaved.
void CPropertyFilePageBase::MarkWindowModified() {
    if (window_) window_->SetModified(true);
}

void CPropertyFilePageBase::AddFileNameRow() {
    fileNameText_ = WithId(new QLabel, 1420);
    // Constructing the grid with this page as parent installs it as the page's layout.
    // CreateControls of each file page relies on that when it casts layout(), so this row has to
    // come first.
    AddPropertyRow(new QGridLayout(this), QStringLiteral("File Name:"), fileNameText_);
}

CPropertyFilePage1::CPropertyFilePage1() : CPropertyFilePageBase(IDD_FILE_GENERAL, 0) {}

void CPropertyFilePage1::CreateControls() {
    AddFileNameRow();
    auto* grid = static_cast<QGridLayout*>(layout());
    lastModifiedText_ = WithId(new QLabel, 1421);
    debugBox_ = WithId(new QCheckBox(QStringLiteral("Debug Mode")), 1422);
    AddPropertyRow(grid, QStringLiteral("Last Modified:"), lastModifiedText_);
    grid->addWidget(debugBox_, 0, 2);
    // Qt emits clicked for a user's click but not for setChecked, so filling the box from debug_
    // does not run the handler.
    OnChange(debugBox_, &QCheckBox::clicked, [this] { OnDebugClicked(); });
    for (int index = 0; index < kTextCount; ++index) {
        QLineEdit* edit = LimitedLineEdit(kTextLimit, kGeneralTexts[index].controlId);
        AddPropertyRow(grid, QString::fromLatin1(kGeneralTexts[index].label), edit);
        OnChange(edit, &QLineEdit::textChanged, [this, index] { OnTextEdited(index); });
        edit->installEventFilter(this);
        textEdits_[index] = edit;
    }
    grid->setColumnStretch(1, 1);
}

void CPropertyFilePage1::DoDataExchange(DataExchange& dx) {
    // The two labels are only written, never read back. The box and the edits below are exchanged
    // in both directions.
    if (!dx.SaveAndValidate()) {
        fileNameText_->setText(fileName_);
        lastModifiedText_->setText(lastModified_);
    }
    dx.Check(debugBox_, debug_);
    for (int index = 0; index < kTextCount; ++index) dx.Text(textEdits_[index], texts_[index]);
}

void CPropertyFilePage1::LoadFromObject() {
    // Without a document the fields keep whatever they held before.
    if (!document_) return;
    debug_ = document_->IsDebugEnabled() ? 1 : 0;
    for (int index = 0; index < kTextCount; ++index) {
        CText text;
        (document_->*kGeneralTexts[index].get)(text);
        texts_[index] = ShownText(text);
    }
}

void CPropertyFilePage1::UpdateControls() {
    if (!IsCreated()) return;
    debugBox_->setEnabled(IsEditable());
    for (QLineEdit* edit : textEdits_) edit->setEnabled(IsEditable());
}

void CPropertyFilePage1::OnDebugClicked() {
    // This reads all the controls of the page, not just the box, but only the debug flag is passed
    // on to the document.
    UpdateData(true);
    if (!document_) return;
    document_->SetDebugEnabled(debug_ != 0);
    if (window_) window_->SetDocumentDebugFlag(debug_ != 0);
    MarkWindowModified();
}

// Only the edited text is stored, so a longer text the file holds in another field stays whole.
void CPropertyFilePage1::OnTextEdited(int index) {
    // Every entry of texts_ is refreshed from its edit, cut to 80 characters where the stored text
    // is longer. Writing them all back would shorten an author of 100 characters when only the
    // title was changed.
    UpdateData(true);
    if (!document_) return;
    const DocumentText& text = kGeneralTexts[index];
    if (!StoreDocumentText(document_, text.get, text.set, texts_[index])) {
        // After a refusal the fields are taken from the document again, so the edit returns to the
        // last text that was stored. The window is not marked modified.
        LoadFromObject();
        UpdateData(false);
        return;
    }
    MarkWindowModified();
}

int CPropertyFilePage1::TextIndex(int32_t propertyId) {
    for (int index = 0; index < kTextCount; ++index)
        if (kGeneralTexts[index].propertyId == propertyId) return index;
    return -1;
}

void CPropertyFilePage1::ShowMatch(const CActionMatch& match) {
    const int index = TextIndex(match.GetPropertyId());
    if (!IsCreated() || index < 0 || !document_) return;
    // The text is read afresh from the document, so SelectMatch gets the stored form together with
    // the match, not the shown string in texts_.
    CText text;
    (document_->*kGeneralTexts[index].get)(text);
    SelectMatch(textEdits_[index], text, match);
}

// The match only picks the edit; what is replaced is that edit's selection, so the match has to be
// selected beforehand. The document is not written here: OnTextEdited does that when the edit
// reports a change.
EditReplacement CPropertyFilePage1::ReplaceMatch(const CActionMatch& match, const QString& replacement) {
    const int index = TextIndex(match.GetPropertyId());
    if (!IsCreated() || index < 0) return EditReplacement::kNotShown;
    return ReplaceSelectionInEdit(textEdits_[index], replacement);
}

bool CPropertyFilePage1::eventFilter(QObject* watched, QEvent* event) {
    // The key press is not consumed: it goes on to the base class after the selection is cleared,
    // so Tab can still move the focus.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab)
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) edit->deselect();
    return CPropertyFilePageBase::eventFilter(watched, event);
}

CPropertyFilePage2::CPropertyFilePage2() : CPropertyFilePageBase(IDD_FILE_COMMENTS, 0) {}

void CPropertyFilePage2::CreateControls() {
    AddFileNameRow();
    commentsEdit_ = WithId(new CLimitedTextEdit(kCommentsLimit), 1410);
    auto* grid = static_cast<QGridLayout*>(layout());
    AddPropertyRow(grid, QStringLiteral("Comments:"), commentsEdit_);
    grid->setColumnStretch(1, 1);
    OnChange(commentsEdit_, &QPlainTextEdit::textChanged, [this] { OnCommentsEdited(); });
}

// Fills the edit while the dialog is being initialised, in addition to the reload that OnSetActive
// does on each activation.
bool CPropertyFilePage2::OnInitDialog() {
    LoadFromObject();
    UpdateData(false);
    return true;
}

void CPropertyFilePage2::DoDataExchange(DataExchange& dx) {
    if (!dx.SaveAndValidate()) fileNameText_->setText(fileName_);
    dx.Text(commentsEdit_, comments_);
}

void CPropertyFilePage2::LoadFromObject() {
    if (!document_) return;
    CText text;
    document_->GetComment(text);
    comments_ = ShownText(text);
}

void CPropertyFilePage2::UpdateControls() {
    if (IsCreated()) commentsEdit_->setEnabled(IsEditable());
}

void CPropertyFilePage2::OnCommentsEdited() {
    UpdateData(true);
    if (!document_) return;
    if (!StoreDocumentText(document_, &TQueryDocument::GetComment, &TQueryDocument::SetComment, comments_)) {
        LoadFromObject();
        UpdateData(false);
        return;
    }
    // The document is given comments_ as the page holds it, while the window gets a copy passed
    // through WidgetToCrLf.
    if (window_) window_->SetFileComment(WidgetToCrLf(comments_));
    MarkWindowModified();
}

void CPropertyFilePage2::ShowMatch(const CActionMatch& match) {
    if (!IsCreated()) return;
    // The page comes to the front for any match handed to it, but text is selected only when the
    // match lies in the comment.
    ActivateInSheet();
    if (match.GetPropertyId() != document_property::kComment || !document_) return;
    CText text;
    document_->GetComment(text);
    SelectMatch(commentsEdit_, text, match);
}

EditReplacement CPropertyFilePage2::ReplaceMatch(const QString& replacement) {
    return IsCreated() ? ReplaceSelectionInEdit(commentsEdit_, replacement) : EditReplacement::kNotShown;
}

CPropertyFilePage3::CPropertyFilePage3() : CPropertyFilePageBase(IDD_FILE_ADVANCED, 0) {}

void CPropertyFilePage3::CreateControls() {
    AddFileNameRow();
    signatureEdit_ = LimitedLineEdit(kSignatureLimit, 1644);
    auto* grid = static_cast<QGridLayout*>(layout());
    AddPropertyRow(grid, QStringLiteral("AST Signature:"), signatureEdit_);
    grid->setColumnStretch(1, 1);
    // rowCount() is one past the last used row, so the spare height goes to an empty row and the
    // others stay at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    OnChange(signatureEdit_, &QLineEdit::textChanged, [this] { OnSignatureEdited(); });
}

void CPropertyFilePage3::DoDataExchange(DataExchange& dx) {
    if (!dx.SaveAndValidate()) fileNameText_->setText(fileName_);
    dx.Text(signatureEdit_, astSignature_);
}

void CPropertyFilePage3::LoadFromObject() {
    if (!document_) return;
    CText text;
    document_->GetAstSignature(text);
    astSignature_ = ShownText(text);
}

void CPropertyFilePage3::UpdateControls() {
    if (IsCreated()) signatureEdit_->setEnabled(IsEditable());
}

void CPropertyFilePage3::OnSignatureEdited() {
    // Must be copied before UpdateData(true) overwrites the field, as it is what a rejected edit
    // goes back to.
    const QString previous = astSignature_;
    UpdateData(true);
    const bool valid = IsValidSignature(astSignature_);
    // The order matters: an invalid signature never reaches the document. If "AB" becomes "AB-",
    // the check fails, the beep sounds and both field and edit return to "AB". Without a document
    // the old text comes back too, silently.
    if (valid && document_ &&
        StoreDocumentText(document_, &TQueryDocument::GetAstSignature, &TQueryDocument::SetAstSignature,
                          astSignature_)) {
        MarkWindowModified();
        return;
    }
    // StoreDocumentText has already beeped for a text it refused, so only an invalid signature
    // beeps here.
    if (!valid) MessageBeep();
    astSignature_ = previous;
    UpdateData(false);
}

// ---- the project-item pages ----

CProjectItemPage::CProjectItemPage(ResourceId templateId, std::vector<Row> rows)
    : CPropertyDlgPage(templateId, 0), rows_(std::move(rows)) {}

// There is no document to load from: the owner sets the fields, and they are shown anew at each
// activation.
bool CProjectItemPage::OnSetActive() {
    UpdateData(false);
    return CPropertyDlgPage::OnSetActive();
}

void CProjectItemPage::CreateControls() {
    auto* grid = new QGridLayout(this);
    for (const Row& row : rows_) {
        // Labels are added in the order of rows_, so texts_[i] belongs to rows_[i]; DoDataExchange
        // depends on this.
        texts_.push_back(WithId(new QLabel, row.controlId));
        AddPropertyRow(grid, QString::fromLatin1(row.label), texts_.back());
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(grid->rowCount(), 1);
}

void CProjectItemPage::DoDataExchange(DataExchange& dx) {
    // The page is read-only, so saving has nothing to collect.
    if (dx.SaveAndValidate()) return;
    for (size_t index = 0; index < rows_.size(); ++index) texts_[index]->setText(*rows_[index].field);
}

// The rows hold addresses of this object's own fields, which are constructed only after the base
// class. That works because the base constructor merely stores the pointers; the texts are read
// later, in DoDataExchange.
CPropertyNonVafFilePage::CPropertyNonVafFilePage()
    : CProjectItemPage(IDD_OTHER_FILE_GENERAL, {{"File Name:", 1420, &fileName},
                                                {"File Size:", 1665, &fileSize},
                                                {"Last Modified:", 1421, &lastModified},
                                                {"File Location:", 1422, &fileLocation},
                                                {"Open With:", 1423, &openWith}}) {}

// The number of items is a text that the owner supplies ready to show.
CPropertyFolderItemPage::CPropertyFolderItemPage()
    : CProjectItemPage(IDD_FOLDER_ITEM_GENERAL,
                       {{"Folder Name:", 1666, &folderName},
                        {"Number of items contained in the folder:", 1667, &numberOfItems}}) {}

CPropertyRootItemPage::CPropertyRootItemPage()
    : CProjectItemPage(IDD_ROOT_ITEM_GENERAL,
                       {{"Project Name:", 1668, &projectName},
                        {"Number of items contained in the project:", 1667, &numberOfItems},
                        {"Last Modified:", 1421, &lastModified}}) {}
