#pragma once

#include "core/ItemGroup.h"
#include "ui/EntryRows.h"
#include "ui/SettingsPage.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQmlIntegration>
#include <optional>

namespace moxen {
class AppModel;
}

namespace moxen::ui {

// The settings window's own state, which lives as long as its content: the page shown, the search text
// and the group filter of the layout page, and the rows of the item list they select. A new setup hint
// from the model brings the layout page back with its filters cleared.
class SettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString page READ page NOTIFY pageChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY pageChanged)
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    // 0 for every group, then 1 + the group's place in the order of the groups.
    Q_PROPERTY(int groupFilter READ groupFilter WRITE setGroupFilter NOTIFY groupFilterChanged)
    Q_PROPERTY(QStringList groupFilterChoices READ groupFilterChoices NOTIFY groupFilterChoicesChanged)
    Q_PROPERTY(QStringList visibleEntries READ visibleEntries NOTIFY visibleEntriesChanged)
    Q_PROPERTY(QObject* rows READ rows CONSTANT)
public:
    explicit SettingsState(QObject* parent = nullptr);

    QObject* model() const;
    void setModel(QObject* model);

    QString page() const { return m_page.title(); }
    SettingsPage currentPage() const { return m_page; }
    QString subtitle() const { return m_page.subtitle(); }
    // Each page as {title, symbol, subtitle}, in sidebar order.
    static QVariantList pages();
    // The sidebar's press: the page is shown and a recording of the shortcut ends. An unknown title
    // changes nothing.
    Q_INVOKABLE void choosePage(const QString& title);

    QString search() const { return m_search; }
    void setSearch(const QString& search);
    int groupFilter() const;
    void setGroupFilter(int choice);
    std::optional<ItemGroup> selectedGroup() const { return m_selectedGroup; }
    QStringList groupFilterChoices() const;

    // The ids of the entries that pass the filters, in the order of the model's entries.
    QStringList visibleEntries() const { return m_rows.shownIds(); }
    QObject* rows() { return &m_rows; }
    const EntryRows& entryRows() const { return m_rows; }

    void setLocale(const QLocale& locale);

signals:
    void modelChanged();
    void pageChanged();
    void searchChanged();
    void groupFilterChanged();
    void groupFilterChoicesChanged();
    void visibleEntriesChanged();

private:
    void entriesChanged();
    void setupHintChanged();
    void refilter();

    QPointer<AppModel> m_model;
    SettingsPage m_page = SettingsPage::layout;
    QString m_search;
    std::optional<ItemGroup> m_selectedGroup;
    QLocale m_locale;
    EntryRows m_rows;
    int m_countedEntries = -1;
};

} // namespace moxen::ui
