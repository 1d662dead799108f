#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

namespace moxen {
class AppModel;
struct StatusEntry;
} // namespace moxen

namespace moxen::ui {

// What the expansion bar shows, decided here and drawn by BarView: one picture slot per hidden item in
// panel order (or, in the second list, per covered item the bar shows, left to right), with the slot's size
// and how its picture is drawn, the bar's height and whether it takes clicks; and the model's operations that
// the bar starts. Each slot is as wide as its item and the fixed parts' sizes add up to the padding that the
// bar's frame adds to the item widths, so the row fills the bar exactly.
class BarSlots : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    // The AppModel the bar observes.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // Which pictures: the hidden items (false), or the covered items the bar shows after them (true).
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
    // The room before the first picture: for the covered items, the separator that sets them apart from
    // the hidden ones when there are both; 0 otherwise. Part of contentWidth.
    Q_PROPERTY(double leadingSpace READ leadingSpace NOTIFY contentWidthChanged)
    Q_PROPERTY(double barHeight READ barHeight NOTIFY barHeightChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The sum of the slot widths: what the scrolling area holds.
    Q_PROPERTY(double contentWidth READ contentWidth NOTIFY contentWidthChanged)

    Q_PROPERTY(double outerSpace READ outerSpace CONSTANT)
    Q_PROPERTY(double separatorSpace READ separatorSpace CONSTANT)
    Q_PROPERTY(double separatorWidth READ separatorWidth CONSTANT)
    Q_PROPERTY(double separatorHeight READ separatorHeight CONSTANT)
    Q_PROPERTY(double menuButtonWidth READ menuButtonWidth CONSTANT)
    Q_PROPERTY(double emptyTextSpace READ emptyTextSpace CONSTANT)
    Q_PROPERTY(double fixedWidth READ fixedWidth CONSTANT)

public:
    // How a slot draws its item.
    enum class Picture {
        Stored,      // the item's own captured picture, white, at the item's size
        Icon,        // another image (the application's icon), fitted in a small box
        Placeholder, // nothing to draw: the dashed application symbol
    };
    Q_ENUM(Picture)

    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        NameRole,
        AccessibleNameRole,
        PictureRole,
        SlotWidthRole,
        SlotHeightRole,
        PictureWidthRole,
        PictureHeightRole,
        ImageRole,
    };

    struct Slot {
        QString itemId;
        QString name;
        Picture picture = Picture::Placeholder;
        double slotWidth = 0;
        double slotHeight = 0;
        double pictureWidth = 0; // the drawn image's or symbol's size
        double pictureHeight = 0;
        QImage image;
        bool operator==(const Slot&) const = default;
    };

    explicit BarSlots(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);
    bool covered() const { return m_covered; }
    void setCovered(bool covered);
    double leadingSpace() const { return m_leadingSpace; }
    double barHeight() const;
    bool busy() const;
    int count() const { return int(m_slots.size()); }
    double contentWidth() const;
    const QList<Slot>& pictureSlots() const { return m_slots; }

    static constexpr double outerSpace() { return 8; }
    static constexpr double separatorSpace() { return 6; }
    static constexpr double separatorWidth() { return 1; }
    static constexpr double separatorHeight() { return 16; }
    static constexpr double menuButtonWidth() { return 30; }
    static constexpr double emptyTextSpace() { return 14; }
    // Everything of the bar but its pictures.
    static constexpr double fixedWidth() {
        return 2 * outerSpace() + 2 * separatorSpace() + separatorWidth() + menuButtonWidth();
    }
    // The box the application icon and the dashed symbol are fitted in; narrower in a narrower slot.
    static constexpr double iconBox() { return 18; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Text dropped on the picture of before: an item's id moves that item in front of it, once the
    // drop has been handled.
    Q_INVOKABLE void drop(const QString& text, const QString& before);
    // A click on a picture brings its item out; one on the menu button opens the bar's menu.
    Q_INVOKABLE void open(const QString& id);
    Q_INVOKABLE void showMenu();
    // The pointer entered (true) or left (false) the bar.
    Q_INVOKABLE void touch(bool inside);

signals:
    void modelChanged();
    void coveredChanged();
    void barHeightChanged();
    void busyChanged();
    void countChanged();
    void contentWidthChanged();

private:
    void update();

    QPointer<AppModel> m_model;
    bool m_covered = false;
    double m_leadingSpace = 0;
    QList<Slot> m_slots;
};

// The slot of one entry, by what the entry holds.
BarSlots::Slot slotFor(const StatusEntry& entry, double barHeight);

} // namespace moxen::ui
