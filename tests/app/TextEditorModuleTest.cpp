#include "shell/AppTestSupport.h"
#include "shell/HeldWrites.h"

#include <dlfcn.h>

#include <QFile>
#include <QMdiArea>

#include "editors/SnippetTargetView.h"
#include "editors/TextEditorModule.h"
#include "platform/Document.h"
#include "platform/FocusedControl.h"
#include "platform/MdiFrameWindow.h"
#include "platform/View.h"

namespace {

// The text-editing component, which only the editors' module links.
constexpr char kComponentLibrary[] = "libqscintilla2_qt6.so.15";

bool ComponentLoaded() {
    void* library = dlopen(kComponentLibrary, RTLD_LAZY | RTLD_NOLOAD);
    if (library != nullptr) dlclose(library);
    return library != nullptr;
}

QWidget* FocusedEditOf(View& view) {
    for (QWidget* child : view.findChildren<QWidget*>())
        if (FocusedControl::IsEdit(child)) return child;
    return nullptr;
}

// The program as it runs: linked without the editors' windows, which come from their module (beside the
// test program, as beside the program) when the first text window opens.
class TextEditorModuleTest : public StartedAppTest {
  protected:
    void SetUp() override {
        InstallTextEditorModule();
        StartedAppTest::SetUp();
    }
    void TearDown() override {
        MessageBoxRecorder discard;
        StartedAppTest::TearDown();
        RemoveTextEditorModule();
    }
};

// The started program has not loaded the component. A module that cannot be found is reported, naming
// where it was looked for, and opens nothing; the next text window finds the module, and what it shows is
// the component's editor: typed into, saved, driven by the edit commands.
TEST_F(TextEditorModuleTest, TheFirstTextWindowLoadsTheModuleAMissingOneOpensNothing) {
    EXPECT_FALSE(ComponentLoaded());
    const QByteArray bytes("<P>cafe\r\n");
    const QString path = WriteFile("page.htm", bytes);
    MessageBoxRecorder messages;
    const QByteArray missing = (Folder() + "/missing/" + kTextEditorModuleFile).toUtf8();
    qputenv(kTextEditorModuleVariable, missing);
    EXPECT_EQ(application_->OpenDocumentFile(path), nullptr);
    qunsetenv(kTextEditorModuleVariable);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(QString::fromUtf8(missing))) << messages.texts[0].toStdString();
    EXPECT_TRUE(frame_->MdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(ComponentLoaded());

    Document* document = application_->OpenDocumentFile(path);
    ASSERT_NE(document, nullptr) << messages.texts.join('\n').toStdString();
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(ComponentLoaded());
    View* view = document->Views().value(0);
    auto* text = dynamic_cast<ISnippetTargetView*>(view);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->InsertSnippetText(QStringLiteral("<HR>")));
    ASSERT_TRUE(document->DoFileSave());
    ASSERT_TRUE(WritesEnded(*document));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "<HR>" + bytes);

    QWidget* editor = FocusedEditOf(*view);
    ASSERT_NE(editor, nullptr);
    FocusedControl::SelectAll(editor);
    int start = -1, end = -1;
    FocusedControl::Selection(editor, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(0, int(bytes.size()) + 4));
    EXPECT_TRUE(FocusedControl::HasText(editor));
}

}  // namespace
