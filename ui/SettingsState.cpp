/*
 * Keeps the page, search text and group filter of the settings window and feeds the filters, with
 * the model's entries, to the row list. New entries go through setEntries, while a changed search,
 * group or locale goes through refilter, which hands over only a new EntryFilter. A changed page
 * or filter is stored before its signal is emitted, so a listener reads the new value.
 */
#include "ui/SettingsState.h"

#include "app/AppModel.h"
#include "ui/EntryFilter.h"

#include <QVariantMap>

namespace moxen::ui {

SettingsState::SettingsState(QObject* parent)
    : QObject(parent) {
    connect(&m_rows, &EntryRows::shownChanged, this, &SettingsState::visibleEntriesChanged);
}

QObject* SettingsState::model() const {
    return m_model.data();
}

void SettingsState::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == m_model)
        return;
    // Without this a replaced model that lives on would keep driving the rows.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = appModel;
    if (m_model) {
        connect(m_model, &AppModel::entriesChanged, this, &SettingsState::entriesChanged);
        connect(m_model, &AppModel::setupHintChanged, this, &SettingsState::setupHintChanged);
        const platform::Workspace* workspace = m_model->platform().workspace;
        m_rows.setIconLookup([workspace](qint32 pid) -> std::optional<QImage> {
            const auto app =
                workspace ? workspace->runningApplicationWithProcessIdentifier(pid) : std::nullopt;
            return app ? app->icon : std::nullopt;
        });
    }
    emit modelChanged();
    // Setting a model is not itself an entry change, so the rows are filled by hand; a null model
    // empties them.
    entriesChanged();
}

QVariantList SettingsState::pages() {
    QVariantList out;
    for (SettingsPage page : SettingsPage::allCases())
        out.append(QVariantMap{{QStringLiteral("title"), page.title()},
                               {QStringLiteral("symbol"), page.symbol()},
                               {QStringLiteral("subtitle"), page.subtitle()}});
    return out;
}

void SettingsState::choosePage(const QString& title) {
    const auto page = SettingsPage::fromRawValue(title);
    if (!page)
        return;
    if (m_page != *page) {
        m_page = *page;
        emit pageChanged();
    }
    // Reached even when the page already shown is pressed again, so that press ends a recording
    // too.
    if (m_model)
        m_model->stopRecording();
}

void SettingsState::setSearch(const QString& search) {
    if (m_search == search)
        return;
    m_search = search;
    emit searchChanged();
    refilter();
}

int SettingsState::groupFilter() const {
    // The group whose Case is 2 gives 3, and setGroupFilter takes 3 back to groups[2]; the round
    // trip needs Case values that count from 0 in allCases order.
    return m_selectedGroup ? 1 + int(static_cast<ItemGroup::Case>(*m_selectedGroup)) : 0;
}

void SettingsState::setGroupFilter(int choice) {
    const auto groups = ItemGroup::allCases();
    std::optional<ItemGroup> group;
    // 0 and a choice out of range leave group empty, which clears the filter.
    if (choice >= 1 && choice <= int(groups.size()))
        group = groups[size_t(choice - 1)];
    if (group == m_selectedGroup)
        return;
    m_selectedGroup = group;
    emit groupFilterChanged();
    refilter();
}

QStringList SettingsState::groupFilterChoices() const {
    const qsizetype count = m_model ? m_model->entries().size() : 0;
    QStringList choices{QStringLiteral("全部 %1").arg(count)};
    for (ItemGroup group : ItemGroup::allCases())
        choices.append(group.title());
    return choices;
}

void SettingsState::setLocale(const QLocale& locale) {
    m_locale = locale;
    refilter();
}

void SettingsState::entriesChanged() {
    m_rows.setEntries(m_model ? m_model->entries() : QList<StatusEntry>(),
                      EntryFilter(m_selectedGroup, m_search, m_locale));
    // The filter's first choice counts the entries; an open picker is left alone while it stays.
    if (m_rows.entryCount() != m_countedEntries) {
        // The starting value of -1 matches no count, so the first call gets here even without
        // entries.
        m_countedEntries = m_rows.entryCount();
        emit groupFilterChoicesChanged();
    }
}

// A hint being cleared also lands here and changes nothing.
void SettingsState::setupHintChanged() {
    // A hint tells the user to sort something on the layout page: show it, unfiltered.
    if (!m_model || !m_model->setupHint())
        return;
    if (m_page != SettingsPage::layout) {
        m_page = SettingsPage::layout;
        emit pageChanged();
    }
    // Taken before the clearing below, which would erase the answer; one refilter then serves both
    // filters.
    const bool filtered = !m_search.isEmpty() || m_selectedGroup;
    if (!m_search.isEmpty()) {
        m_search.clear();
        emit searchChanged();
    }
    if (m_selectedGroup) {
        m_selectedGroup.reset();
        emit groupFilterChanged();
    }
    if (filtered)
        refilter();
}

void SettingsState::refilter() {
    m_rows.applyFilter(EntryFilter(m_selectedGroup, m_search, m_locale));
}

} // namespace moxen::ui
