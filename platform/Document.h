#pragma once

#include "platform/CommandTarget.h"

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class DocTemplate;
class MdiChildFrame;
class View;

// The data of one open window (or several): its file, title and modified flag. Made by its template,
// shown by its views, closed when its last frame closes.
class Document : public QObject, public CommandTarget {
  public:
    Document();
    ~Document() override;

    DocTemplate* Template() const { return template_; }
    const QString& PathName() const { return pathName_; }
    // Takes the absolute path; the title becomes its file name. The path joins the recent-file list.
    virtual void SetPathName(const QString& path, bool addToRecentFiles = true);
    const QString& Title() const { return title_; }
    virtual void SetTitle(const QString& title);
    bool IsModified() const { return modified_; }
    virtual void SetModifiedFlag(bool modified = true);
    // Counts the times the document was marked modified, so that a save can tell whether an edit came
    // while its file was written.
    uint64_t ModificationCount() const { return modifications_; }

    const QList<View*>& Views() const { return views_; }
    void AddView(View* view);
    void RemoveView(View* view);
    void UpdateAllViews(View* sender, intptr_t hint = 0);
    // The frame of the first view; null when the document has none.
    MdiChildFrame* FirstFrame() const;

    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    // Opens the file for a new window opened with OpenRead::kInBackground; a document may go on reading it
    // after the window shows. By default the same as OnOpenDocument.
    virtual bool BeginOpenDocument(const QString& path) { return OnOpenDocument(path); }
    virtual bool OnSaveDocument(const QString& path);
    // Closes every frame of the document and deletes it; the caller must not use it afterwards.
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}

    // Asks "Save changes to <name>?" when modified: Yes saves, No discards, Cancel keeps it open (false).
    virtual bool SaveModified();
    // True when the frame may close: another frame still shows the document, or SaveModified agreed.
    virtual bool CanCloseFrame(MdiChildFrame* frame);
    // Saves to the document's path, or asks for one when it has none.
    virtual bool DoFileSave();
    // Saves to the path, or asks for one when it is empty; the document takes the new path when replace.
    virtual bool DoSave(const QString& path, bool replace = true);

    // Whether a write of the document's file runs or waits off the UI thread.
    virtual bool IsWriting() const { return false; }
    // Runs next on the UI thread once no write of the document's file runs or waits (at once when none
    // does); dropped when the document goes first.
    virtual void AfterWrites(std::function<void()> next) { next(); }

    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;

  protected:
    // "Save changes to <name>?": Yes saves, No discards, Cancel keeps the document open (false).
    bool AskToSave(const QString& name);
    // Forgets the path, so the next save asks for one (the title stays).
    void ClearPathName() { pathName_.clear(); }

  private:
    friend class DocTemplate;
    void UpdateFrameTitles();
    // The Close command: asks to save, and closes once the file is written.
    void CloseAfterWrites();

    DocTemplate* template_ = nullptr;
    QString pathName_;
    QString title_;
    bool modified_ = false;
    uint64_t modifications_ = 0;
    QList<View*> views_;
};

// A file that exists and may not be written, judged by its permission bits so that it counts as read-only
// for every user, root included.
bool IsReadOnlyFile(const QString& path);

