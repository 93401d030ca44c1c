#pragma once

#include "model/QueryDocument.h"
#include "platform/BackgroundWork.h"
#include "platform/Resources.h"
#include "shell/VessaDocument.h"

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class DocTemplate;
class IActionItem;
class IActionsWindow;
class CText;
class TDataFile;
class TQueryDocument;
class View;
struct ActionTreeNode;

// The document of an open application file. It owns the file in memory, reads it (refusing run-only and
// unreadable files), writes it and run-only copies of it through a replacement file, keeps the title with
// its modified mark, makes Branch targets relative to the file while it is written, and follows the
// action selected in its tree with the attribute commands.
class CWinQueryDocument : public CVessaDocument {
  public:
    // Enable states of the attribute commands, in this order.
    enum CommandFlag { kResultsHtml, kNoResultsHtml, kErrorHtml, kBuilder1, kPush, kBuilder2, kFlagCount };
    using CommandFlags = std::array<int32_t, kFlagCount>;
    // The flags an action type enables; all clear for a type outside 1 to 24.
    static CommandFlags CommandFlagsOf(int32_t actionType);
    // The commands that act on the current action's HTML pages and push flag, with the flag enabling each.
    struct AttributeCommand {
        CommandId id;
        CommandFlag flag;
        void (CWinQueryDocument::*run)();
    };
    static const std::array<AttributeCommand, 4>& AttributeCommands();
    // False for an HTML page while the program provides no HTML window to show it in.
    static bool HasWindowFor(CommandFlag flag);

    // Page ids of the HTML window.
    static constexpr int32_t kResultsPage = 3;
    static constexpr int32_t kNoResultsPage = 4;
    static constexpr int32_t kErrorPage = 5;

    CWinQueryDocument();
    ~CWinQueryDocument() override;
    // The action editors and HTML windows close first: they hold the file's actions, which go with it.
    void OnCloseDocument() override;

    TQueryDocument* GetQueryDocument() const { return queryDocument_.get(); }
    QString& GetFormText() { return formText_; }
    void SetFormText(const QString& text) { formText_ = text; }
    // Sets the modified flag and the title's mark; setting it marks the current action's ancestors changed.
    void SetModified(bool modified);
    bool IsRefusedAsRunOnly() const { return refusedAsRunOnly_ != 0; }

    // The first target the file cannot store, with nothing changed; empty once every target was made
    // relative.
    QString MakeBranchPathsRelative();
    void MakeBranchPathsAbsolute();

    void OnSaveAsRunOnly();
    // The Save dialog with the template's filter (or every registered template's); true on OK.
    bool PromptForSaveName(QString& fileName, ResourceId titleId, DocTemplate* docTemplate);

    void SetTitle(const QString& title) override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    // Reads the file off the UI thread: the window shows at once and builds its tree once the file is read
    // (the views hear kFileReadHint). A file that cannot be edited is reported then and its window closes.
    bool BeginOpenDocument(const QString& path) override;
    bool IsReading() const { return reading_ != nullptr; }
    // How far the read under way has come, in thousandths of the file.
    int ReadPermille() const;
    // While the file is read only Close does anything.
    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;
    // The hint the views hear once the file is read and the document holds it.
    static constexpr intptr_t kFileReadHint = 0x7265;
    // The hint the views hear when a reload starts and when it ends: while the file is read again the tree
    // they show is the one the read replaces, so they take no edits.
    static constexpr intptr_t kReloadingHint = 0x726c;
    // Starts writing the file off the UI thread; true once the write is under way.
    bool OnSaveDocument(const QString& path) override;
    bool SaveModified() override;
    bool DoSave(const QString& path, bool replace = true) override;
    bool DoFileSave() override;
    // Reads the file again off the UI thread; the tree shown stays, and only Close acts on it, until it is
    // read. A file that cannot be edited is reported then and the document stays as it was.
    void Reload() override;
    void ApplyOptions() override;

    // The current action and its attribute commands.
    void SetCurrentItem(IActionItem* item);
    IActionItem* GetCurrentItem() const { return currentItem_; }
    bool IsCommandEnabled(CommandFlag flag) const { return flags_[flag] != 0; }
    bool IsResultsHtmlEnabled() const { return flags_[kResultsHtml] != 0; }
    bool IsNoResultsHtmlEnabled() const { return flags_[kNoResultsHtml] != 0; }
    bool IsErrorHtmlEnabled() const { return flags_[kErrorHtml] != 0; }
    bool IsPushEnabled() const { return flags_[kPush] != 0; }
    void OnResultsHtml() { OpenHtmlPage(kResultsPage); }
    void OnNoResultsHtml() { OpenHtmlPage(kNoResultsPage); }
    void OnErrorHtml() { OpenHtmlPage(kErrorPage); }
    void OnTogglePush();
    void OnDebugApplicationFile();
    bool IsDebugOn() const { return debug_ != 0; }
    // The debug flag as the Application File property page sets it; the page asks about modifying first.
    void SetDebug(bool on);
    void SetItemAttributeBits(uint16_t bits);
    void ClearItemAttributeBits(uint16_t bits);

    // The window that shows the file's actions; the project learns which window shows the file.
    void SetActionsWindow(IActionsWindow* window);
    IActionsWindow* GetActionsWindow() const { return treeWindow_; }
    View* GetView() const;
    ActionTreeNode* GetActionTree() const;
    void SetActionTree(ActionTreeNode* root);

  protected:
    // The file object a save writes through; tests give one that fails.
    virtual std::unique_ptr<TDataFile> NewDataFile();

  private:
    enum class WriteResult { OpenFailed, WriteFailed };
    struct FileRead;

    // True, with the project opened instead, for a project file.
    static bool OpensProject(const QString& path);
    // True, with the user told, for a file that is not read at all: a project file (opened as the project
    // instead), a pipe or a device.
    bool RefusedBeforeReading(const QString& path);
    // Reads the file off the UI thread, to open it or to reload the document.
    void StartReading(const QString& path, bool reload);
    // The file's status is taken with the digest of the bytes that were read.
    bool InstallRead(const QString& path, FileRead& read, std::unique_ptr<TQueryDocument>& replaced);
    // Reads the file at path into read, with the digest of its bytes; stop, when given, ends the read at its
    // next item.
    static void ReadInto(FileRead& read, TDataFile& file, const QString& path, const CStopFlag* stop);
    // What a read gave, when the editor can keep it; null, with the user told why, otherwise.
    std::unique_ptr<TQueryDocument> AcceptRead(const QString& path, FileRead& read);
    // The end of a read off the UI thread: the file is installed and the views build, or the document
    // closes (keeps what it held, for a reload).
    void FinishReading(const QString& path, bool reload);
    // The views show the tree of the file just reloaded.
    void RebuildTrees();
    bool ProjectTakesRefusal(const QString& path) const;
    void ReportDamagedFile(const QString& path, const TQueryDocument* read);
    void WarnOfTreeRefusals(const QString& path) const;
    // The actions the window gives a save (none without a window: the document's own tree is written);
    // nullopt, with the user told, when it could not arrange them into a tree.
    std::optional<WrittenActions> TakeActionsFromWindow(const QString& path);

    // Writes the document into the file opened to replace its target, and puts it in place.
    static bool WriteQueryDocument(TDataFile& file, TQueryDocument& document, bool runOnly);
    // What a save writes: a document holding the window's actions, which edits cannot change, with its
    // Branch targets relative to path. Null, with the user told why, when it cannot be
    // written. file is the object the write goes through.
    std::shared_ptr<TQueryDocument> TakeForWriting(const QString& path, bool runOnly,
                                                   std::shared_ptr<TDataFile>& file);
    // Opens the file and writes it off the UI thread, behind any write under way. Once it is in place a save marks the
    // document saved unless it was edited meanwhile, and saved runs; a failure is reported. False, with the
    // user told why, when nothing could be written.
    bool StartSaving(const QString& path, bool runOnly, std::function<void()> saved);
    void ReportWriteFailure(WriteResult result, const QString& path);
    bool ConvertPreviousVersion(TQueryDocument& document);
    void CloseActionWindows();
    void OpenHtmlPage(int32_t pageId);
    IActionsWindow* FirstViewAsActionsWindow() const;
    QString BranchBase() const;
    template <typename Rewrite>
    void RewriteBranchTargets(Rewrite rewrite);
    // A target made relative to the file written, or left in the form it was read in; unstorable takes the
    // first target the file cannot store.
    QString RelativeBranchTarget(const QString& path, uint64_t action, QString& unstorable) const;
    // The Branch actions among actions replaced by copies whose targets are relative to the file written;
    // the first target the file cannot store, with nothing replaced.
    QString MakeBranchPathsRelative(WrittenActions& actions) const;

    QString formText_;
    std::unique_ptr<TQueryDocument> queryDocument_;
    // The read under way off the UI thread, shared with the reading thread.
    std::shared_ptr<FileRead> reading_;
    CBackgroundWork readWork_;
    IActionsWindow* treeWindow_ = nullptr;
    IActionItem* currentItem_ = nullptr;
    QString plainTitle_;
    bool hasPlainTitle_ = false;
    QString runOnlyPath_;
    QString writePath_;
    // Branch targets read in a form this program does not write (another drive's path, a network path, a
    // path relative to the file's folder), by the Branch action's identity, which no other action takes: a
    // target still the path it was read as is written back in the form it was read in. A relative form is
    // kept only for a file in the same folder.
    struct ForeignBranchForm {
        QString decoded;
        QString stored;
        QString folder;  // of the file it was read from; empty when the form does not depend on it
    };
    QHash<uint64_t, ForeignBranchForm> foreignBranchForms_;
    CommandFlags flags_{};
    int32_t runOnlyWrite_ = 0;
    int32_t refusedAsRunOnly_ = 0;
    int32_t converted_ = 0;
    int32_t debug_ = 0;
};
