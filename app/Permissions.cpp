#include "app/AppModel.h"

#include "app/Competitors.h"

#include <QRegularExpression>

namespace moxen {

void AppModel::updatePermissions() {
    const bool wasTrusted = m_trusted;
    setTrusted(m_platform.accessibility->isProcessTrusted());
    setScreenAccess(m_platform.screenCapture->preflightAccess());
    setLoginEnabled(m_platform.loginItems->status() == platform::LoginItemStatus::enabled);
    if (m_trusted != wasTrusted) {
        // Groups read before the change say nothing now: start short and regroup at the next refresh.
        m_hasInitialized = false;
        applyLengths();
    }
}

void AppModel::updateCompetitors() {
    QStringList names;
    for (const auto& app : m_platform.workspace->runningApplications()) {
        if (!isCompetitor(app.bundleIdentifier.value_or(QString())))
            continue;
        if (app.localizedName)
            names.append(*app.localizedName);
    }
    if (names == m_competitors)
        return;
    m_hasInitialized = false;
    setCompetitors(names);
    if (!names.isEmpty()) {
        if (m_panel)
            m_panel->orderOut();
        setExpanded(false);
        setEditing(false);
    }
    applyLengths();
}

void AppModel::requestScreenAccess() {
    // The system's request blocks until the user answers; the next permission check picks up the result.
    auto* capture = m_platform.screenCapture;
    m_platform.scheduler->runDetached([capture] { capture->requestAccess(); }, [] {});
}

void AppModel::openPrivacy(const QString& anchor) {
    // Only a pane name goes into the link: anything that could add a query, a fragment or a second
    // parameter is refused.
    static const QRegularExpression paneName(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!paneName.match(anchor).hasMatch())
        return;
    const QUrl url(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?") + anchor,
                   QUrl::StrictMode);
    if (!url.isValid())
        return;
    m_platform.workspace->openURL(url);
}

} // namespace moxen
