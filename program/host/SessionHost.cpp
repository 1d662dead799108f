/*
 * Holds one session of the application at a time in a simulated world, and turns values of the
 * model's types into JSON. Launching, quitting and killing all go through isRunning(), so a second
 * launch during a live session, or a quit or kill without one, returns false and changes nothing.
 * An ended session stays in m_session until the next successful launch replaces it.
 */
#include "program/host/SessionHost.h"

#include "app/AppModel.h"
#include "core/PreferencesJson.h"
#include "discovery/StatusEntry.h"
#include "program/session/Session.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtQml/qqmlextensionplugin.h>

// Moxen's windows show views of the interface module, which is compiled into the program.
Q_IMPORT_QML_PLUGIN(Moxen_UiPlugin)

namespace moxen {

SessionHost::SessionHost(sim::World& world)
    : m_world(world) {}

SessionHost::~SessionHost() = default;

bool SessionHost::launch(const QStringList& arguments) {
    if (isRunning())
        return false;
    // Kept in a local first, so a failed launch leaves the earlier, ended session and its model in
    // place.
    auto session = Session::launch(m_world, arguments);
    if (!session)
        return false;
    m_session = std::move(session);
    return true;
}

bool SessionHost::quit() {
    if (!isRunning())
        return false;
    m_session->quit();
    return true;
}

bool SessionHost::kill() {
    if (!isRunning())
        return false;
    m_session->kill();
    return true;
}

bool SessionHost::isRunning() const {
    return m_session && m_session->isRunning();
}

// Null only before the first successful launch; a session that has ended still answers with its
// model.
QObject* SessionHost::model() const {
    return m_session ? m_session->model() : nullptr;
}

// Types are matched exactly, without conversion. Nothing means the type is not handled here,
// whereas an empty bookmark is handled and gives JSON null.
std::optional<QJsonValue> SessionHost::toJson(const QVariant& value) const {
    if (value.metaType() == QMetaType::fromType<Preferences>())
        return PreferencesJson::toJsonObject(value.value<Preferences>());
    if (value.metaType() == QMetaType::fromType<QList<StatusEntry>>()) {
        QJsonArray entries;
        for (const auto& entry : value.value<QList<StatusEntry>>())
            entries.append(QJsonObject{
                {QStringLiteral("id"), entry.id},
                {QStringLiteral("name"), entry.name},
                {QStringLiteral("group"), entry.group.rawValue()},
                {QStringLiteral("window"),
                 entry.windowID ? QJsonValue(qint64(*entry.windowID)) : QJsonValue()},
            });
        return entries;
    }
    if (value.metaType() == QMetaType::fromType<std::optional<RestoreBookmark>>()) {
        const auto bookmark = value.value<std::optional<RestoreBookmark>>();
        if (!bookmark)
            return QJsonValue(QJsonValue::Null);
        return QJsonObject{
            {QStringLiteral("id"), bookmark->item.id},
            {QStringLiteral("group"), bookmark->group.rawValue()},
            {QStringLiteral("followingWindow"),
             bookmark->followingWindow ? QJsonValue(qint64(*bookmark->followingWindow)) : QJsonValue()},
        };
    }
    if (value.metaType() == QMetaType::fromType<QSet<QString>>()) {
        // A QSet has no fixed order, so sorting makes equal sets give equal JSON: {b, a} becomes
        // ["a","b"].
        QStringList ids = value.value<QSet<QString>>().values();
        ids.sort();
        return QJsonArray::fromStringList(ids);
    }
    if (value.metaType() == QMetaType::fromType<StoredImages>()) {
        // Only the keys are reported, not the images.
        QStringList ids = value.value<StoredImages>().keys();
        ids.sort();
        return QJsonArray::fromStringList(ids);
    }
    return std::nullopt;
}

} // namespace moxen
