/*
 * Builds the whole menu tree in one call and returns it as a shared pointer, keeping no state
 * between calls. The application submenu runs the two callbacks handed in, while the edit submenu
 * names responder actions.
 */
#include "app/MainMenu.h"

#include "app/MenuItems.h"

namespace moxen {

namespace {

platform::MenuItem editItem(const QString& title, const QString& key, const QString& responderAction) {
    // The callback stays empty: the action name is the item's only target, so the responder in
    // focus decides what the key does.
    auto item = menuItem(title, key, {});
    item.firstResponderAction = responderAction;
    return item;
}

} // namespace

std::shared_ptr<platform::Menu> makeMainMenu(std::function<void()> showSettings, std::function<void()> quit) {
    auto applicationMenu = std::make_shared<platform::Menu>();
    applicationMenu->items = {
        menuItem(QStringLiteral("Moxen 设置…"), QStringLiteral(","), std::move(showSettings)),
        platform::MenuItem::separatorItem(),
        menuItem(QStringLiteral("退出 Moxen"), QStringLiteral("q"), std::move(quit)),
    };

    auto editMenu = std::make_shared<platform::Menu>();
    editMenu->title = QStringLiteral("编辑");
    editMenu->items = {
        editItem(QStringLiteral("剪切"), QStringLiteral("x"), QStringLiteral("cut:")),
        editItem(QStringLiteral("复制"), QStringLiteral("c"), QStringLiteral("copy:")),
        editItem(QStringLiteral("粘贴"), QStringLiteral("v"), QStringLiteral("paste:")),
        editItem(QStringLiteral("全选"), QStringLiteral("a"), QStringLiteral("selectAll:")),
    };

    auto mainMenu = std::make_shared<platform::Menu>();
    platform::MenuItem applicationItem;
    // The submenu is set before the item is copied into the list below. The title stays empty,
    // since macOS shows the application's name for the first menu.
    applicationItem.submenu = applicationMenu;
    platform::MenuItem editMenuItem;
    editMenuItem.title = editMenu->title;
    editMenuItem.submenu = editMenu;
    mainMenu->items = {applicationItem, editMenuItem};
    return mainMenu;
}

} // namespace moxen
