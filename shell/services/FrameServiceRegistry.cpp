// The factories of the Workspace bar's trees and of the Preferences dialog's Text page.

#include "shell/services/OptionsPageServices.h"
#include "shell/services/WorkspaceTreeServices.h"

#include <array>

namespace {

// A function-local static is built on first use, so a factory can be set even while other files'
// static objects are still being constructed.
std::array<WorkspaceTreeFactory, 3>& TreeFactories() {
    static std::array<WorkspaceTreeFactory, 3> factories;
    return factories;
}

OptionsPageFactory& TextPageFactory() {
    static OptionsPageFactory factory;
    return factory;
}

}  // namespace

void SetWorkspaceTreeFactory(WorkspaceTreeKind kind, WorkspaceTreeFactory factory) {
    // Kinds count from 1 and slots from 0: Project (1) uses slot 0, Snippets (3) slot 2. The index
    // is not range-checked.
    TreeFactories()[size_t(kind) - 1] = std::move(factory);
}

const WorkspaceTreeFactory& GetWorkspaceTreeFactory(WorkspaceTreeKind kind) {
    return TreeFactories()[size_t(kind) - 1];
}

void SetTextOptionsPageFactory(OptionsPageFactory factory) {
    TextPageFactory() = std::move(factory);
}

const OptionsPageFactory& GetTextOptionsPageFactory() {
    return TextPageFactory();
}
