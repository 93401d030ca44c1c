#pragma once

#include "platform/CommandTarget.h"
#include "platform/OpenRead.h"
#include "platform/Resources.h"

#include <QList>
#include <QString>
#include <functional>
#include <vector>

class Document;
class MdiChildFrame;
class View;

// What a frame needs to make its views while it is created.
struct CreateContext {
    Document* document = nullptr;
    std::function<View*()> newView;
    // Makes a view of the template's kind, attached to the document, as a child of parent.
    View* CreateView(QWidget* parent) const;
};

// Makes documents with their frames and views for one kind of window, described by the string with the
// template's id: "window title\ndocument name\nfile-new name\nfilter name\nfilter extension\nfile type id\n
// file type name". Documents opened through a template are listed by it until they close.
class DocTemplate : public CommandTarget {
  public:
    using DocumentFactory = std::function<Document*()>;
    using FrameFactory = std::function<MdiChildFrame*()>;
    using ViewFactory = std::function<View*()>;

    enum class DocString {
        WindowTitle,
        DocName,
        FileNewName,
        FilterName,
        FilterExt,
        RegFileTypeId,
        RegFileTypeName
    };
    // How well a path suits the template, from worst to best.
    enum class Confidence {
        NoAttempt,
        MaybeAttemptForeign,
        MaybeAttemptNative,
        YesAttemptForeign,
        YesAttemptNative,
        YesAlreadyOpen
    };

    DocTemplate(ResourceId id, DocumentFactory newDocument, FrameFactory newFrame, ViewFactory newView);
    virtual ~DocTemplate();

    ResourceId Id() const { return id_; }
    // Loads the document strings, and the menu and accelerators when the template has a menu id.
    virtual void LoadTemplate();
    void SetMenuIds(ResourceId menuId, ResourceId acceleratorId);
    ResourceId MenuId() const { return menuId_; }
    ResourceId AcceleratorId() const { return acceleratorId_; }
    // The menu the main window shows while a frame of this template is active; empty when none.
    std::vector<MenuItem>& SharedMenu() { return sharedMenu_; }
    bool HasSharedMenu() const { return hasSharedMenu_; }

    bool GetDocString(QString* text, DocString index) const;
    virtual Confidence MatchDocType(const QString& path, Document** match) const;

    // Opens the file, or a new untitled document for an empty path; null when that fails (the
    // document's own message has been shown).
    virtual Document* OpenDocumentFile(const QString& path, bool makeVisible = true,
                                       OpenRead read = OpenRead::kWhole);
    // False while the program provides no document, frame or view for this template.
    bool CanCreateDocuments() const { return newDocument_ && newFrame_ && newView_; }
    virtual void SetDefaultTitle(Document* document);

    const QList<Document*>& Documents() const { return documents_; }
    void AddDocument(Document* document);
    void RemoveDocument(Document* document);
    // Closes every document without asking.
    void CloseAllDocuments();

  private:
    MdiChildFrame* CreateNewFrame(Document* document);
    void InitialUpdateFrame(MdiChildFrame* frame, Document* document, bool makeVisible);

    ResourceId id_;
    DocumentFactory newDocument_;
    FrameFactory newFrame_;
    ViewFactory newView_;
    QStringList docStrings_;
    ResourceId menuId_ = 0;
    ResourceId acceleratorId_ = 0;
    std::vector<MenuItem> sharedMenu_;
    bool hasSharedMenu_ = false;
    QList<Document*> documents_;
    int untitledCount_ = 0;
};

// Two paths name the same file (after following links; the same text when the file does not exist).
bool IsSameFile(const QString& first, const QString& second);
