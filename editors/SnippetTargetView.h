#pragma once
// What the Snippets pane asks of an open text or HTML window. Those windows live in the editors' module,
// loaded on first use: the pane reaches them through these interfaces, never through their classes.

#include <memory>

class QByteArray;
class QString;
class View;

// An object whose text a text document edits. It may go while the document lives on (a save still being
// written, a pane it never heard of): the document asks its lifetime before each use.
class ITextBoundObject {
  public:
    ITextBoundObject() = default;
    virtual ~ITextBoundObject() = default;
    ITextBoundObject(const ITextBoundObject&) = delete;
    ITextBoundObject& operator=(const ITextBoundObject&) = delete;

    // Expires as the object goes.
    std::weak_ptr<const void> Lifetime() const { return lifetime_; }

    virtual QString GetPath() const = 0;
    virtual QString GetTitle() const = 0;
    // The whole text after each save of the document, in the file's encoding.
    virtual void SetText(const QByteArray& text) = 0;
    // The view that shows the object; null when it closes.
    virtual void SetView(View* view) = 0;

  private:
    const std::shared_ptr<const void> lifetime_ = std::make_shared<char>();
};

// The view of a text or HTML window, which takes snippets.
class ISnippetTargetView {
  public:
    // Whether snippets can be inserted now.
    virtual bool AcceptsSnippets() const = 0;
    virtual bool InsertSnippetText(const QString& text) = 0;
    // The object whose text the window edits; an HTML window's text is an action's, never bound.
    virtual ITextBoundObject* GetBoundObject() const = 0;
    virtual void SetBoundObject(ITextBoundObject* object) = 0;

  protected:
    ~ISnippetTargetView() = default;
};
