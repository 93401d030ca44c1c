#pragma once

#include "platform/CommandTarget.h"

#include <QWidget>
#include <cstdint>

class Document;
class MdiChildFrame;

// A window that shows a document. Commands it does not handle go to its document.
class View : public QWidget, public CommandTarget {
  public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    Document* GetDocument() const { return document_; }
    MdiChildFrame* ParentFrame() const;

    // Called once before the frame is first shown; by default the same as an update from nobody.
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0); }
    virtual void OnUpdate(View* sender, intptr_t hint);
    virtual void OnActivateView(bool activate, View* activated, View* deactivated);

    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;

  private:
    friend class Document;
    Document* document_ = nullptr;
};
