#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class QQuickItem;

namespace moxen::sim {

// One element of an interface as a user (or a screen reader) meets it: what kind of thing it is, what
// it says, and what can be done with it.
struct UiElement {
    enum class Kind { text, button, toggle, picker, field, picture };
    Kind kind = Kind::text;
    QString name; // the accessible name, else the text it shows
    bool enabled = true;
    std::optional<bool> checked;  // toggles and checkable buttons
    std::optional<QString> value; // a field's text, a picker's chosen choice
    QStringList choices;          // a picker's choices, in order
    bool focused = false;         // a field that takes the keys
    QRectF frame;                 // its visible part, in the coordinates of the root it was read from
};

QString kindName(UiElement::Kind kind);

// The visible elements under root, in reading order (the interface's own order, depth first). Built
// from each item's accessible role and name where the interface gives them, and from the kind of
// control otherwise; a control's insides are not elements of their own. Items that are hidden,
// transparent, of no size or clipped away are left out.
// Popups opened from inside root (a picker's choices) follow root's own elements.
QList<UiElement> readUiElements(QQuickItem* root);

// The popups opened from inside root, from the overlay layer of root's window.
QList<QQuickItem*> popupsOf(QQuickItem* root);

} // namespace moxen::sim
