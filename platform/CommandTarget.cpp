/*
 * Keeps a target's handlers in one multimap keyed by the first id of each range, and answers run,
 * update and probe passes by walking it. RunCommand and UpdateCommand start a pass at the root;
 * OnCmdMsg, unless overridden, looks no further than the target's own handlers. Run and update
 * handlers are separate entries, so a pass steps over those of the other kind.
 */
#include "platform/CommandTarget.h"

bool CommandTarget::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    return DispatchOwnCommand(id, pass, ui);
}

void CommandTarget::OnCommand(CommandId id, std::function<void()> handler) {
    handlers_.emplace(id, Range{id, [handler = std::move(handler)](CommandId) { handler(); }, nullptr});
}

void CommandTarget::OnCommandRange(CommandId first, CommandId last, Handler handler) {
    handlers_.emplace(first, Range{last, std::move(handler), nullptr});
}

void CommandTarget::OnUpdate(CommandId id, UpdateHandler handler) {
    handlers_.emplace(id, Range{id, nullptr, std::move(handler)});
}

void CommandTarget::OnUpdateRange(CommandId first, CommandId last, UpdateHandler handler) {
    handlers_.emplace(first, Range{last, nullptr, std::move(handler)});
}

bool CommandTarget::DispatchOwnCommand(CommandId id, CommandPass pass, CommandUI* ui) {
    // Ranges come in order of their first id, so the walk ends at the first one above id. One that
    // stops short, such as 10 to 20 for id 25, is skipped because a later one may still hold it.
    for (auto entry = handlers_.begin(); entry != handlers_.end() && entry->first <= id; ++entry) {
        const Range& range = entry->second;
        if (id > range.last) continue;
        if (pass == CommandPass::Update && range.update) {
            range.update(*ui);
            return true;
        }
        if (pass == CommandPass::Run && range.run) {
            range.run(id);
            return true;
        }
        if (pass == CommandPass::Probe && range.run) return true;
    }
    return false;
}

bool CommandTarget::RefuseOwnCommand(CommandId id, CommandUI* ui) {
    for (auto entry = handlers_.begin(); entry != handlers_.end() && entry->first <= id; ++entry) {
        if (id > entry->second.last) continue;
        if (ui != nullptr) ui->Enable(false);
        return true;
    }
    return false;
}

bool RunCommand(CommandTarget* root, CommandId id) {
    return root && root->OnCmdMsg(id, CommandPass::Run, nullptr);
}

CommandUI UpdateCommand(CommandTarget* root, CommandId id) {
    CommandUI ui(id);
    if (!root) {
        ui.Enable(false);
        return ui;
    }
    root->OnCmdMsg(id, CommandPass::Update, &ui);
    // An update handler that sets only the check or text leaves enabling open; a run handler's
    // existence then decides it.
    if (!ui.EnableChanged()) ui.Enable(root->OnCmdMsg(id, CommandPass::Probe, nullptr));
    return ui;
}
