#include "ui/BarSlots.h"

#include "app/AppModel.h"
#include "core/LayoutGeometry.h"

#include <algorithm>

namespace moxen::ui {

BarSlots::Slot slotFor(const StatusEntry& entry, double barHeight) {
    BarSlots::Slot slot;
    slot.itemId = entry.id;
    slot.name = entry.name;
    // Every slot is as wide as its item, as the bar's frame reserves it: the row fills the bar exactly
    // before and after the pictures arrive, and nothing is cut off beside the separator. What is drawn
    // stays inside its slot.
    slot.slotWidth = entry.frame.width;
    const double box = std::min(BarSlots::iconBox(), slot.slotWidth);
    if (!entry.image || entry.image->isNull()) {
        slot.picture = BarSlots::Picture::Placeholder;
        slot.slotHeight = barHeight;
        slot.pictureWidth = slot.pictureHeight = box;
        return slot;
    }
    slot.image = *entry.image;
    if (entry.isStatusImage) {
        // The item's own picture at its size in the menu bar, so the bar looks like the menu bar.
        slot.picture = BarSlots::Picture::Stored;
        slot.pictureWidth = entry.frame.width;
        slot.slotHeight = slot.pictureHeight = entry.frame.height;
        return slot;
    }
    // Any other image keeps its proportions inside the icon box.
    slot.picture = BarSlots::Picture::Icon;
    slot.slotHeight = barHeight;
    const QSizeF size = entry.image->deviceIndependentSize();
    const double scale = std::min(box / size.width(), box / size.height());
    slot.pictureWidth = size.width() * scale;
    slot.pictureHeight = size.height() * scale;
    return slot;
}

BarSlots::BarSlots(QObject* parent)
    : QAbstractListModel(parent) {}

QObject* BarSlots::model() const {
    return m_model.data();
}

void BarSlots::setModel(QObject* object) {
    auto* model = qobject_cast<AppModel*>(object);
    if (m_model == model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        connect(m_model, &AppModel::hiddenEntriesChanged, this, &BarSlots::update);
        connect(m_model, &AppModel::coveredEntriesChanged, this, &BarSlots::update);
        connect(m_model, &AppModel::barHeightChanged, this, &BarSlots::update);
        connect(m_model, &AppModel::barHeightChanged, this, &BarSlots::barHeightChanged);
        connect(m_model, &AppModel::busyChanged, this, &BarSlots::busyChanged);
    }
    emit modelChanged();
    emit barHeightChanged();
    emit busyChanged();
    update();
}

void BarSlots::setCovered(bool covered) {
    if (m_covered == covered)
        return;
    m_covered = covered;
    emit coveredChanged();
    update();
}

double BarSlots::barHeight() const {
    return m_model ? m_model->barHeight() : 0;
}

bool BarSlots::busy() const {
    return m_model && m_model->busy();
}

double BarSlots::contentWidth() const {
    double width = m_leadingSpace;
    for (const auto& slot : m_slots)
        width += slot.slotWidth;
    return width;
}

void BarSlots::update() {
    QList<Slot> next;
    double leading = 0;
    if (m_model) {
        const double height = m_model->barHeight();
        const auto hidden = m_model->hiddenEntries();
        const auto entries = m_covered ? m_model->coveredEntriesInBar() : hidden;
        for (const auto& entry : entries)
            next.append(slotFor(entry, height));
        if (m_covered && !next.isEmpty() && !hidden.isEmpty())
            leading = LayoutGeometry::coveredGap;
    }
    // The model announces every refresh; only a real change reaches the view, so a picture being
    // dragged keeps its delegate.
    if (next == m_slots && leading == m_leadingSpace)
        return;
    const double width = contentWidth();
    m_leadingSpace = leading;
    const auto ids = [](const QList<Slot>& list) {
        QStringList out;
        for (const auto& slot : list)
            out.append(slot.itemId);
        return out;
    };
    if (ids(next) == ids(m_slots)) {
        m_slots = std::move(next);
        emit dataChanged(index(0), index(int(m_slots.size()) - 1));
    } else {
        const int before = count();
        beginResetModel();
        m_slots = std::move(next);
        endResetModel();
        if (before != count())
            emit countChanged();
    }
    if (!qFuzzyCompare(width + 1, contentWidth() + 1))
        emit contentWidthChanged();
}

int BarSlots::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant BarSlots::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const Slot& slot = m_slots.at(index.row());
    switch (role) {
    case ItemIdRole:
        return slot.itemId;
    case NameRole:
        return slot.name;
    case AccessibleNameRole:
        return QStringLiteral("打开 %1").arg(slot.name);
    case PictureRole:
        return QVariant::fromValue(slot.picture);
    case SlotWidthRole:
        return slot.slotWidth;
    case SlotHeightRole:
        return slot.slotHeight;
    case PictureWidthRole:
        return slot.pictureWidth;
    case PictureHeightRole:
        return slot.pictureHeight;
    case ImageRole:
        return slot.image;
    default:
        return {};
    }
}

QHash<int, QByteArray> BarSlots::roleNames() const {
    return {
        {ItemIdRole, "itemId"},
        {NameRole, "name"},
        {AccessibleNameRole, "accessibleName"},
        {PictureRole, "picture"},
        {SlotWidthRole, "slotWidth"},
        {SlotHeightRole, "slotHeight"},
        {PictureWidthRole, "pictureWidth"},
        {PictureHeightRole, "pictureHeight"},
        {ImageRole, "image"},
    };
}

void BarSlots::drop(const QString& text, const QString& before) {
    if (!m_model)
        return;
    // Reordering rebuilds the slots, the dropped-on one with them; it waits until the drop is handled.
    QPointer<AppModel> model = m_model;
    platform::spawn(*m_model->platform().scheduler, [model, text, before]() -> platform::Task<> {
        if (model)
            model->reorderPanel(text, before);
        co_return;
    });
}

void BarSlots::open(const QString& id) {
    if (m_model)
        m_model->open(id);
}

void BarSlots::showMenu() {
    if (!m_model)
        return;
    // The menu is modal; it opens once the click that asked for it has been handled.
    QPointer<AppModel> model = m_model;
    platform::spawn(*m_model->platform().scheduler, [model]() -> platform::Task<> {
        if (model)
            model->showBarMenu();
        co_return;
    });
}

void BarSlots::touch(bool inside) {
    if (m_model)
        m_model->touchPanel(inside);
}

} // namespace moxen::ui
