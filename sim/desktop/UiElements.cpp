#include "sim/desktop/UiElements.h"

#include <QAccessible>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

namespace moxen::sim {

namespace {

using Kind = UiElement::Kind;

// The object behind an item's `Accessible` attached properties, if the interface or the control set any.
QObject* accessibleOf(const QQuickItem* item) {
    for (QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    return nullptr;
}

std::optional<Kind> kindOfRole(int role) {
    switch (QAccessible::Role(role)) {
    case QAccessible::StaticText:
    case QAccessible::Heading:
    case QAccessible::AlertMessage:
        return Kind::text;
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
        return Kind::button;
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
        return Kind::toggle;
    case QAccessible::ComboBox:
        return Kind::picker;
    case QAccessible::EditableText:
        return Kind::field;
    case QAccessible::Graphic:
        return Kind::picture;
    default:
        return std::nullopt;
    }
}

std::optional<Kind> kindOfClass(const QQuickItem* item) {
    if (item->inherits("QQuickComboBox"))
        return Kind::picker;
    if (item->inherits("QQuickSwitch") || item->inherits("QQuickCheckBox") ||
        item->inherits("QQuickRadioButton") || item->inherits("QQuickSwitchDelegate") ||
        item->inherits("QQuickCheckDelegate") || item->inherits("QQuickRadioDelegate"))
        return Kind::toggle;
    if (item->inherits("QQuickAbstractButton"))
        return Kind::button;
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return item->property("readOnly").toBool() ? Kind::text : Kind::field;
    if (item->inherits("QQuickText"))
        return Kind::text;
    if (item->inherits("QQuickImageBase") || item->inherits("QQuickShape") ||
        item->inherits("QQuickCanvasItem"))
        return Kind::picture;
    return std::nullopt;
}

QString stringProperty(const QObject* object, const char* name) {
    const QVariant value = object->property(name);
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

QStringList choicesOf(QQuickItem* item) {
    QStringList choices;
    const QMetaObject* meta = item->metaObject();
    if (meta->indexOfMethod("textAt(int)") < 0 || !item->property("count").isValid())
        return choices;
    const int count = item->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QString text;
        QMetaObject::invokeMethod(item, "textAt", Q_RETURN_ARG(QString, text), Q_ARG(int, i));
        choices.append(text);
    }
    return choices;
}

std::optional<UiElement> elementOf(QQuickItem* item) {
    const QObject* accessible = accessibleOf(item);
    if (accessible && accessible->property("ignored").toBool())
        return std::nullopt;
    auto kind = accessible ? kindOfRole(accessible->property("role").toInt()) : std::nullopt;
    if (!kind)
        kind = kindOfClass(item);
    if (!kind)
        return std::nullopt;

    UiElement element;
    element.kind = *kind;
    element.name = accessible ? stringProperty(accessible, "name") : QString();
    if (element.name.isEmpty() && *kind != Kind::field)
        element.name = stringProperty(item, "text");
    if (element.name.isEmpty() && *kind == Kind::field)
        element.name = stringProperty(item, "placeholderText");
    element.enabled = item->isEnabled();

    const bool checkable =
        item->property("checkable").toBool() || (accessible && accessible->property("checkable").toBool());
    if (*kind == Kind::toggle || checkable) {
        const QVariant checked = item->property("checked");
        element.checked =
            checked.isValid() ? checked.toBool() : accessible && accessible->property("checked").toBool();
    }
    switch (*kind) {
    case Kind::field:
        element.value = stringProperty(item, "text");
        element.focused = item->hasActiveFocus();
        break;
    case Kind::picker:
        element.choices = choicesOf(item);
        element.value = item->property("currentText").isValid() ? stringProperty(item, "currentText")
                                                                : stringProperty(item, "displayText");
        break;
    case Kind::text:
    case Kind::picture:
        // Words and pictures without anything to say are decoration.
        if (element.name.trimmed().isEmpty())
            return std::nullopt;
        break;
    default:
        break;
    }
    return element;
}

void collect(QQuickItem* item, QQuickItem* root, const QRectF& clip, QList<UiElement>& out) {
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    const QRectF frame = item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height()));
    if (item != root) {
        if (auto element = elementOf(item)) {
            const QRectF shown = frame.intersected(clip);
            if (shown.width() > 0 && shown.height() > 0) {
                // Only what is seen can be clicked: a half-hidden element is reported by its seen part.
                element->frame = shown;
                out.append(*element);
            }
            // A control's insides are not elements of their own; a notice's are (its close button).
            const QObject* accessible = accessibleOf(item);
            if (!accessible || accessible->property("role").toInt() != int(QAccessible::AlertMessage))
                return;
        }
    }
    const QRectF inner = item->clip() ? clip.intersected(frame) : clip;
    QList<QQuickItem*> children = item->childItems();
    // A list view makes its rows in whatever order they come into view; they are read top to bottom.
    const QQuickItem* view = item->parentItem();
    if (view && view->inherits("QQuickItemView") &&
        view->property("contentItem").value<QQuickItem*>() == item)
        std::stable_sort(children.begin(), children.end(), [](const QQuickItem* a, const QQuickItem* b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
    for (QQuickItem* child : children)
        collect(child, root, inner, out);
}

} // namespace

QList<QQuickItem*> popupsOf(QQuickItem* root) {
    // A popup (a picker's list, a menu, a tooltip) lives in its window's overlay layer, outside the tree
    // of the content that opened it; it belongs to root when the item it opened from does.
    QList<QQuickItem*> popups;
    if (!root || !root->window())
        return popups;
    for (QQuickItem* layer : root->window()->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem* popupItem : layer->childItems()) {
            const QObject* popup = popupItem->parent();
            const auto* opener =
                popup ? qobject_cast<QQuickItem*>(popup->property("parent").value<QObject*>()) : nullptr;
            if (opener && (opener == root || root->isAncestorOf(opener)))
                popups.append(popupItem);
        }
    }
    return popups;
}

QString kindName(UiElement::Kind kind) {
    switch (kind) {
    case Kind::text:
        return QStringLiteral("text");
    case Kind::button:
        return QStringLiteral("button");
    case Kind::toggle:
        return QStringLiteral("toggle");
    case Kind::picker:
        return QStringLiteral("picker");
    case Kind::field:
        return QStringLiteral("field");
    case Kind::picture:
        return QStringLiteral("picture");
    }
    return {};
}

QList<UiElement> readUiElements(QQuickItem* root) {
    QList<UiElement> out;
    if (!root)
        return out;
    // Controls give their own roles and names only while assistive technology is said to be active;
    // telling them so again reaches the ones made since.
    QAccessible::setActive(true);
    collect(root, root, QRectF(0, 0, root->width(), root->height()), out);
    // Popups stand over everything, so they come last; they may reach past the window's edge.
    for (QQuickItem* popup : popupsOf(root))
        collect(popup, root, QRectF(-1e6, -1e6, 2e6, 2e6), out);
    return out;
}

} // namespace moxen::sim
