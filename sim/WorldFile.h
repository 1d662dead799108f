#pragma once

#include "platform/Result.h"
#include "sim/SimTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <variant>

namespace moxen::sim {

class World;

// A world as a world file describes it, checked whole before anything is built from it.
struct WorldDescription {
    // An item of an application: the application's index in applications and the item's autosave name.
    struct ItemRef {
        int application = 0;
        QString autosaveName;
    };
    struct HeldHotKey {
        int application = 0;
        quint32 keyCode = 0;
        quint32 modifiers = 0; // Carbon modifier bits
    };

    QList<ScreenSpec> screens;
    std::optional<double> menuBarHeight;
    platform::Duration moveAnimation{0};
    platform::Duration slowAnimation = std::chrono::seconds(1);
    platform::Duration captureLatency{0};
    platform::Duration readLatency{0};
    bool accessibility = false;
    bool screenRecording = false;
    bool keyboardNavigation = false; // ⌃F8 moves the keyboard focus to the status items
    platform::LoginItemStatus loginStatus = platform::LoginItemStatus::notRegistered;
    LoginItemBehaviour loginBehaviour;
    std::optional<QString> homeFolder;
    WorldFaults faults;
    QList<ApplicationSpec> applications;
    std::optional<int> frontmost;                       // index into applications
    QList<std::variant<ItemRef, QString>> menuBarOrder; // left to right; a string names one of Moxen's items
    QList<HeldHotKey> hotKeys;
    QVariantMap moxenDefaults;
};

// World files: JSON, described in docs/world-format.md. A file is read and checked whole; a malformed one
// is refused with one line naming the file and the member.
class WorldFile {
public:
    // The embedded default world.
    static QString defaultWorldPath();

    // The description, or the one-line reason it was refused.
    static platform::Result<WorldDescription> read(const QString& path);
    static platform::Result<WorldDescription> parse(const QByteArray& json, const QString& fileName);

    // Builds the description into a world through its typed calls. False (with the reason) only when the
    // world already holds something the description collides with (a pid or a window number).
    static platform::Status apply(const WorldDescription& description, World& world);
};

} // namespace moxen::sim
