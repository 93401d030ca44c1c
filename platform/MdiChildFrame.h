#pragma once

#include "platform/CommandTarget.h"

#include <QMdiSubWindow>
#include <QPoint>
#include <QSize>

class DocTemplate;
class Document;
class View;
struct CreateContext;

// A document window inside the main window's MDI area. Commands go to the active view (and its document)
// first, then to the frame's own handlers.
class MdiChildFrame : public QMdiSubWindow, public CommandTarget {
  public:
    // The place a frame asks for before it is created: an empty size keeps the area's default.
    struct CreateStruct {
        QPoint position;
        bool hasPosition = false;
        QSize size;
    };

    MdiChildFrame();

    DocTemplate* Template() const { return template_; }
    View* GetActiveView() const { return activeView_; }
    void SetActiveView(View* view);
    Document* GetActiveDocument() const;

    // Before creation: may set the position and size.
    virtual void PreCreateWindow(CreateStruct& create);
    // Makes the client area; by default one view of the template's kind.
    virtual bool OnCreateClient(const CreateContext& context);
    // Activation changes; previous or next is the other frame involved (null when none).
    virtual void OnMDIActivate(bool active, MdiChildFrame* other);

    // Limits of the user's resizing; an empty maximum means none.
    void SetMinTrackSize(const QSize& size);
    void SetMaxTrackSize(const QSize& size);

    // The document's title, with ":n" when several frames show one document.
    void UpdateTitle();

    // A frame the MDI area placed (none asked for a position) moves back inside the area as far as it
    // fits there; a frame placed where the user left it stays there.
    void KeepInsideArea();

    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    friend class DocTemplate;
    DocTemplate* template_ = nullptr;
    View* activeView_ = nullptr;
    bool placedByArea_ = false;
};
