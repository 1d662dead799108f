#pragma once

#include "platform/Async.h"
#include "platform/Geometry.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace moxen::platform {

struct Menu;

struct MenuItem {
    QString title;
    QString keyEquivalent;              // "," "q" "x" ...; empty for none
    quint64 keyEquivalentModifiers = 0; // eventflags; command when a key equivalent is set
    std::function<void()> action;       // nothing: the item is disabled, unless it has a responder action
    // A standard action ("cut:", "copy:", "paste:", "selectAll:") sent to whatever has keyboard focus in
    // Moxen's windows, as a menu item without a target does; used when action is empty.
    QString firstResponderAction;
    bool separator = false;
    bool checked = false;
    std::shared_ptr<Menu> submenu;

    static MenuItem separatorItem() {
        MenuItem m;
        m.separator = true;
        return m;
    }
};

struct Menu {
    QString title;
    QList<MenuItem> items;
};

// Pop-up menus. The returned operation finishes when the menu closes (an item chosen or dismissed);
// a chosen item's action has run by then.
class MenuService {
public:
    virtual ~MenuService() = default;
    virtual Task<> popUpMenu(std::shared_ptr<Menu> menu, AppKitPoint at) = 0;
};

} // namespace moxen::platform
