/*
 * Drives two small dialogs through their child controls, found by numeric id, and checks what the
 * user can do and what is left behind after OK or Cancel. For the titles dialog the fixture owns
 * an array of in-memory buttons, which the dialog edits through pointers, so the tests read
 * results from that array. The text dialog hands its result back through GetText instead. Both are
 * opened with show and no modal loop, so clicks and edits take effect directly in the test body.
 */
#include "controls/ButtonTitlesDlg.h"
#include "controls/CustomColumnTextDlg.h"
#include "platform/DialogControls.h"
#include "shell/services/BuilderServices.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>
#include <vector>

namespace {

class FormButton : public IHtmlButton {
  public:
    FormButton(QString label, QString title) : label_(std::move(label)), title_(std::move(title)) {}
    QString GetLabelText() const override { return label_; }
    QString GetTitleText() const override { return title_; }
    void SetTitleText(const QString& title) override { title_ = title; }

  private:
    QString label_;
    QString title_;
};

// A missing or differently typed control is recorded as a failure but does not stop the test,
// because a fatal assertion cannot be used in a function that returns a value. The caller then
// holds null.
template <typename Control>
Control* Find(const QWidget& dialog, int id) {
    auto* control = qobject_cast<Control*>(FindControl(&dialog, id));
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

class ButtonTitlesDlgTest : public ::testing::Test {
  protected:
    // Opens the dialog over the first buttons of Save, Reset Values and Delete.
    std::unique_ptr<CButtonTitlesDlg> Open(int buttonCount, int32_t okEnabled = 1) {
        auto dialog = std::make_unique<CButtonTitlesDlg>(okEnabled);
        // The dialog gets pointers into form, so the fixture must outlive it, and buttonCount may
        // be at most 3.
        for (int i = 0; i < buttonCount; ++i) dialog->buttons.append(&form[i]);
        dialog->show();
        return dialog;
    }

    FormButton form[3] = {{"Save:", "Save"}, {"Reset:", "Reset Values"}, {"Delete:", "Delete"}};
};

TEST_F(ButtonTitlesDlgTest, ShowsOneFieldPairPerListedButton) {
    for (int count : {2, 3}) {
        SCOPED_TRACE(count);
        auto dialog = Open(count);
        EXPECT_EQ(Find<QLabel>(*dialog, 1302)->text(), "Reset:");
        EXPECT_EQ(Find<QLineEdit>(*dialog, 1286)->text(), "Reset Values");
        // isVisible is true only when the ancestors are shown too, so this relies on the show call
        // in Open.
        EXPECT_EQ(Find<QLabel>(*dialog, 1303)->isVisible(), count == 3);
        EXPECT_EQ(Find<QLineEdit>(*dialog, 1288)->isVisible(), count == 3);
        EXPECT_TRUE(Find<QPushButton>(*dialog, 1)->isEnabled());
    }
}

TEST_F(ButtonTitlesDlgTest, OkStoresTitlesButKeepsEmptiedOnes) {
    auto dialog = Open(3);
    Find<QLineEdit>(*dialog, 1284)->setText("Store");
    Find<QLineEdit>(*dialog, 1286)->clear();
    Find<QPushButton>(*dialog, 1)->click();

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(form[0].GetTitleText(), "Store");
    EXPECT_EQ(form[1].GetTitleText(), "Reset Values");
    EXPECT_EQ(form[2].GetTitleText(), "Delete");
}

TEST_F(ButtonTitlesDlgTest, CancelAndReadOnlyDocumentChangeNothing) {
    auto dialog = Open(2);
    Find<QLineEdit>(*dialog, 1284)->setText("Store");
    Find<QPushButton>(*dialog, 2)->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(form[0].GetTitleText(), "Save");

    // The temporary dialog lives until the end of the full expression, long enough for its button
    // to be queried.
    EXPECT_FALSE(Find<QPushButton>(*Open(2, 0), 1)->isEnabled());
}

TEST(CustomColumnTextDlgTest, OffersOkOnlyWhileTextIsNotEmpty) {
    CCustomColumnTextDlg dialog;
    dialog.show();
    auto* ok = Find<QPushButton>(dialog, 1);
    auto* field = Find<QPlainTextEdit>(dialog, 1287);
    EXPECT_FALSE(ok->isEnabled());

    field->insertPlainText("<@ARG name>");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.GetText(), "<@ARG name>");

    field->clear();
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(dialog.GetText(), "");
}

TEST(CustomColumnTextDlgTest, StartsFromGivenTextAndReturnsEdit) {
    CCustomColumnTextDlg dialog;
    dialog.SetText("price * 2");
    dialog.show();
    auto* field = Find<QPlainTextEdit>(dialog, 1287);
    EXPECT_EQ(field->toPlainText(), "price * 2");
    EXPECT_TRUE(Find<QPushButton>(dialog, 1)->isEnabled());

    field->setPlainText("price * 3\nfrom two lines");
    Find<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetText(), "price * 3\nfrom two lines");
}

}  // namespace
