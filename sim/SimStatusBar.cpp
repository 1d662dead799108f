/*
 * Connects a process's status items to the world's menu bar. An item registers with the world on
 * construction and holds a nonzero id while it is in the bar. Geometry, appearance and removal all
 * go through that id; once it is 0 those calls give stored or empty values or do nothing. Button
 * setters that change the look store their value and then republish the whole look, while mouse
 * events come back through the item to its menu or the button's action.
 */
#include "sim/SimStatusBar.h"

#include "sim/MoxenProcess.h"
#include "sim/SimApplication.h"
#include "sim/World.h"

namespace moxen::sim {

using platform::AppEvent;
using platform::AppEventType;

// --- SimItemWindow --------------------------------------------------------------------------------

bool SimItemWindow::isVisible() const {
    return m_item.isInBar();
}

platform::AppKitRect SimItemWindow::frame() const {
    return m_item.appKitFrame().value_or(platform::AppKitRect{});
}

quint32 SimItemWindow::windowNumber() const {
    return m_item.windowNumber();
}

// --- SimStatusBarButton ---------------------------------------------------------------------------

void SimStatusBarButton::setAccessibilityIdentifier(const QString& identifier) {
    m_accessibilityIdentifier = identifier;
    m_item.publishLook();
}

void SimStatusBarButton::setAccessibilityLabel(const QString& label) {
    m_label = label;
    m_item.publishLook();
}

void SimStatusBarButton::setToolTip(const QString& toolTip) {
    m_toolTip = toolTip;
    m_item.publishLook();
}

void SimStatusBarButton::setImage(const std::optional<platform::SymbolImage>& image) {
    m_image = image;
    m_item.publishLook();
}

std::optional<QString> SimStatusBarButton::accessibilityDescription() const {
    // An explicit label wins over the image's description, even when the label is an empty string,
    // since only its presence is tested.
    if (m_label)
        return m_label;
    if (m_image && !m_image->accessibilityDescription.isEmpty())
        return m_image->accessibilityDescription;
    return std::nullopt;
}

void SimStatusBarButton::performClick() {
    m_item.performClick();
}

void SimStatusBarButton::setHoverHandlers(std::function<void()> entered, std::function<void()> exited) {
    m_entered = std::move(entered);
    m_exited = std::move(exited);
}

std::optional<platform::AppKitRect> SimStatusBarButton::windowFrame() const {
    return m_item.appKitFrame();
}

void SimStatusBarButton::entered() const {
    if (m_entered) {
        // A copy, so the handler may call setHoverHandlers while it runs.
        const auto handler = m_entered;
        handler();
    }
}

void SimStatusBarButton::exited() const {
    if (m_exited) {
        const auto handler = m_exited;
        handler();
    }
}

// --- SimStatusItem --------------------------------------------------------------------------------

SimStatusItem::SimStatusItem(World& world, MoxenProcess& process, double length)
    : m_world(&world)
    , m_process(&process)
    , m_length(length)
    , m_button(*this)
    , m_window(*this) {
    // An item made after the process ended keeps id 0: it stores what it is given but does not
    // appear in the bar.
    if (!process.isRunning())
        return;
    m_id = world.addMoxenItem(&process, this, length);
    // Id 0 stands for not in the bar, so an item given 0 is not entered in the lookup map.
    if (m_id != 0)
        process.statusBar().track(this);
}

SimStatusItem::~SimStatusItem() {
    removeFromBar();
}

// Runs on an explicit removal and again from the destructor; the cleared id makes the second call
// do nothing.
void SimStatusItem::removeFromBar() {
    if (m_id != 0 && m_world)
        m_world->removeMoxenItem(m_id);
    m_id = 0;
}

void SimStatusItem::detachFromWorld() {
    // Forget first: with the id already cleared, the status bar would be asked to erase 0 and
    // would keep a raw pointer to this item.
    if (m_process)
        m_process->statusBar().forget(m_id);
    m_id = 0;
}

void SimStatusItem::setLength(double length) {
    m_length = length;
    if (m_id != 0 && m_world)
        m_world->setItemLength(m_id, length);
}

void SimStatusItem::setAutosaveName(const QString& name) {
    m_autosaveName = name;
    if (m_id != 0 && m_world)
        m_world->setMoxenItemAutosaveName(m_id, name);
}

QString SimStatusItem::autosaveName() const {
    // The world's record is preferred while the item is in the bar; afterwards the last name set
    // here answers.
    if (m_id != 0 && m_world)
        if (const auto state = m_world->item(m_id))
            return state->autosaveName;
    return m_autosaveName;
}

WindowNumber SimStatusItem::windowNumber() const {
    if (m_id == 0 || !m_world)
        return 0;
    const auto state = m_world->item(m_id);
    return state ? state->window : 0;
}

std::optional<platform::ServerRect> SimStatusItem::serverFrame() const {
    if (m_id == 0 || !m_world)
        return std::nullopt;
    return m_world->itemFrame(m_id);
}

std::optional<platform::AppKitRect> SimStatusItem::appKitFrame() const {
    const auto frame = serverFrame();
    if (!frame)
        return std::nullopt;
    // The first screen is the reference for turning server coordinates, which grow downwards, into
    // AppKit's, which grow upwards; without a screen there is no AppKit frame.
    const auto screens = m_world->screens();
    if (screens.isEmpty())
        return std::nullopt;
    return platform::toAppKit(*frame, screens.first().frame);
}

void SimStatusItem::publishLook() {
    if (m_id == 0 || !m_world)
        return;
    World::MoxenItemLook look;
    look.identifier = m_button.accessibilityIdentifier();
    look.description = m_button.accessibilityDescription();
    look.toolTip = m_button.toolTip();
    if (const auto image = m_button.image())
        look.glyph = Glyph{Glyph::Shape::symbol, QColor(30, 30, 30), image->name};
    else
        look.glyph = Glyph{Glyph::Shape::none, QColor(30, 30, 30), {}};
    m_world->moxenItemChanged(m_id, look);
}

void SimStatusItem::handleMouse(const AppEvent& event) {
    const bool down = event.type == AppEventType::leftMouseDown || event.type == AppEventType::rightMouseDown;
    // An item with a menu pops it up on the mouse-down and sends no action.
    if (m_menu) {
        if (down)
            popUpMenu();
        return;
    }
    // The event's bit must be in the action mask: with the default mask a left or right press does
    // nothing and the left release sends the action.
    if (!(m_button.actionMask() & (1ull << int(event.type))) || !m_button.action() || !m_process)
        return;
    const auto action = m_button.action();
    m_process->application().withCurrentEvent(event, [&] { action(event); });
}

void SimStatusItem::performClick() {
    if (m_menu) {
        popUpMenu();
        return;
    }
    if (!m_button.action() || !m_process)
        return;
    // A programmatic click has no real event, so a left release at the item's centre is made up: a
    // frame at x 100 and 30 wide gives x 115.
    AppEvent event;
    event.type = AppEventType::leftMouseUp;
    if (const auto frame = serverFrame())
        event.location = platform::ServerPoint{frame->midX(), frame->midY()};
    event.window = &m_window;
    const auto action = m_button.action();
    m_process->application().withCurrentEvent(event, [&] { action(event); });
}

void SimStatusItem::popUpMenu() {
    const auto frame = appKitFrame();
    if (!frame || !m_world || !m_process)
        return;
    // Under the item, its top-left corner at the item's bottom-left.
    m_world->openMoxenMenu(m_process->pid(), m_menu, platform::AppKitPoint{frame->x, frame->y}, {}, m_id);
}

// --- SimStatusBar ---------------------------------------------------------------------------------

SimStatusBar::SimStatusBar(World& world, MoxenProcess& process)
    : m_world(world)
    , m_process(process) {}

// The caller owns the item; the bar keeps only a raw pointer, so dropping the last reference takes
// the item away.
std::shared_ptr<platform::StatusItem> SimStatusBar::statusItemWithLength(double length) {
    return std::make_shared<SimStatusItem>(m_world, m_process, length);
}

void SimStatusBar::removeStatusItem(const std::shared_ptr<platform::StatusItem>& item) {
    // A null pointer or another kind of item fails the cast and is ignored. The object lives on
    // while references remain, only out of the bar.
    if (auto* sim = dynamic_cast<SimStatusItem*>(item.get()))
        sim->removeFromBar();
}

double SimStatusBar::thickness() const {
    return m_world.menuBarHeight();
}

SimStatusItem* SimStatusBar::itemObject(ItemId id) const {
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

platform::Window* SimStatusBar::windowOfItem(ItemId id) const {
    auto* item = itemObject(id);
    return item ? item->window() : nullptr;
}

void SimStatusBar::track(SimStatusItem* item) {
    m_items[item->id()] = item;
}

void SimStatusBar::forget(ItemId id) {
    m_items.erase(id);
}

} // namespace moxen::sim
