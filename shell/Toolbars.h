#pragma once

#include "platform/Resources.h"

#include <QToolBar>
#include <functional>
#include <vector>

class MdiFrameWindow;

// A toolbar whose buttons can be pressed but never rearranged; its place, docking and visibility are kept
// with the window layout, its buttons always come from its definition.
class CFixedToolbar : public QToolBar {
  public:
    CFixedToolbar(const QString& title, QWidget* parent);
};

// One toolbar of the main frame.
struct ToolBarDefinition {
    ResourceId controlId;
    ResourceId titleId;
    std::vector<ResourceId> buttons;  // 0 = separator
    Qt::ToolBarArea area;
    bool visible = true;
};

// Makes the main frame's toolbars from their definitions, in order. The Actions palette is made by its
// own factory when one is set (the action tree's palette), a fixed toolbar otherwise.
class CToolBarManager {
  public:
    using PaletteFactory = std::function<CFixedToolbar*(const QString& title, QWidget* parent)>;

    // The palette factory is the one the program set with SetActionsPaletteFactory, if any.
    explicit CToolBarManager(MdiFrameWindow* frame);

    static std::vector<ToolBarDefinition> MainFrameToolBars();
    void SetPaletteFactory(PaletteFactory factory) { paletteFactory_ = std::move(factory); }
    // False when a toolbar cannot be made.
    bool CreateDefaultBars(const std::vector<ToolBarDefinition>& definitions);

  private:
    MdiFrameWindow* frame_;
    PaletteFactory paletteFactory_;
};

// The program hands over the factory of its Actions palette at start-up, before the main frame is made.
void SetActionsPaletteFactory(CToolBarManager::PaletteFactory factory);

// The names the window layout knows a toolbar by: "ToolBar" and its control id.
QString ToolBarObjectName(ResourceId controlId);
