#pragma once

// Commands: every menu item, toolbar button and accelerator names a command id. A command is offered to a
// chain of command targets (the Workspace bar when it holds the focus, the active view, its document, its
// child frame, the main frame, the application); the first target with a handler runs it. The same chain
// answers update questions (enabled, checked, text) before menus open and when the program is idle.

#include <QString>
#include <cstdint>
#include <functional>
#include <map>

using CommandId = uint32_t;

// The state an update handler sets for one command.
class CommandUI {
  public:
    explicit CommandUI(CommandId id) : id_(id) {}
    CommandId Id() const { return id_; }

    void Enable(bool enabled = true) {
        enabled_ = enabled;
        enableChanged_ = true;
    }
    // 0 unchecked, 1 checked.
    void SetCheck(int check = 1) {
        check_ = check;
        checkChanged_ = true;
    }
    void SetText(const QString& text) {
        text_ = text;
        textChanged_ = true;
    }
    // A placeholder with nothing to offer (an unused recent-file slot) is left out of its menu.
    void Show(bool shown) { hidden_ = !shown; }

    bool Enabled() const { return enabled_; }
    bool EnableChanged() const { return enableChanged_; }
    int Check() const { return check_; }
    bool CheckChanged() const { return checkChanged_; }
    const QString& Text() const { return text_; }
    bool TextChanged() const { return textChanged_; }
    bool Hidden() const { return hidden_; }

  private:
    CommandId id_;
    bool enabled_ = true;
    bool enableChanged_ = false;
    int check_ = 0;
    bool checkChanged_ = false;
    QString text_;
    bool textChanged_ = false;
    bool hidden_ = false;
};

// What a pass over the chain asks: run the command, update its state, or only find whether a handler exists.
enum class CommandPass { Run, Update, Probe };

class CommandTarget {
  public:
    virtual ~CommandTarget() = default;

    // Offers the command to this target and to the targets it routes to; true when one of them took it.
    // Subclasses that route further call the next targets and their own handlers in their order.
    virtual bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui);

  protected:
    using Handler = std::function<void(CommandId)>;
    using UpdateHandler = std::function<void(CommandUI&)>;

    void OnCommand(CommandId id, std::function<void()> handler);
    void OnCommandRange(CommandId first, CommandId last, Handler handler);
    void OnUpdate(CommandId id, UpdateHandler handler);
    void OnUpdateRange(CommandId first, CommandId last, UpdateHandler handler);

    // This target's own handlers only.
    bool DispatchOwnCommand(CommandId id, CommandPass pass, CommandUI* ui);
    // For a target that cannot act yet: takes a command it has a handler of either kind for, disabled and
    // without running anything. False for a command it has no handler for.
    bool RefuseOwnCommand(CommandId id, CommandUI* ui);

  private:
    struct Range {
        CommandId last;
        Handler run;
        UpdateHandler update;
    };
    // Keyed by the first id of each range.
    std::multimap<CommandId, Range> handlers_;
};

// Runs a command through the chain that starts at root; true when a handler ran.
bool RunCommand(CommandTarget* root, CommandId id);
// Asks the chain for the state of a command. A command that no target updates and none handles is disabled.
CommandUI UpdateCommand(CommandTarget* root, CommandId id);
