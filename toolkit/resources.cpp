#include "toolkit/resources.hpp"

namespace wms {

namespace {

const ResourceSet* g_resources = nullptr;

template <typename Description>
const Description* FindById(const std::vector<Description>& list, int id) {
    for (const auto& item : list) {
        if (item.id == id) return &item;
    }
    return nullptr;
}

int CommandOfShortcut(const std::vector<MenuItemDescription>& items, std::string_view keys) {
    for (const auto& item : items) {
        if (item.commandId != 0 && item.shortcut == keys) return item.commandId;
        if (const int found = CommandOfShortcut(item.items, keys); found != 0) return found;
    }
    return 0;
}

}  // namespace

void InstallResources(const ResourceSet* resources) { g_resources = resources; }
const ResourceSet* InstalledResources() { return g_resources; }

const DialogDescription* FindDialog(int dialogId) {
    return g_resources ? FindById(g_resources->dialogs, dialogId) : nullptr;
}

const MenuDescription* FindMenu(int menuId) { return g_resources ? FindById(g_resources->menus, menuId) : nullptr; }

const ToolbarDescription* FindToolbar(int toolbarId) {
    return g_resources ? FindById(g_resources->toolbars, toolbarId) : nullptr;
}

const ControlDescription* FindControl(const DialogDescription& dialog, int controlId) {
    return FindById(dialog.controls, controlId);
}

std::string_view TooltipOf(int commandId) {
    if (g_resources == nullptr) return {};
    const auto found = g_resources->tooltips.find(commandId);
    return found == g_resources->tooltips.end() ? std::string_view{} : found->second;
}

int CommandOfShortcut(int menuId, std::string_view keys) {
    const MenuDescription* menu = FindMenu(menuId);
    if (menu == nullptr || keys.empty()) return 0;
    return CommandOfShortcut(menu->menus, keys);
}

bool TakesFocus(ControlKind kind) {
    switch (kind) {
        case ControlKind::GroupFrame:
        case ControlKind::Label:
        case ControlKind::StaticText:
            return false;
        default:
            return true;
    }
}

}  // namespace wms
