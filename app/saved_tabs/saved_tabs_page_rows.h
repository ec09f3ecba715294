#pragma once

#include "core/keyed_list_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace vantorel {

/// One tab row of the saved tabs page: the tab's texts as the row reads them.
struct SavedTabsPageTabRow
{
    Q_GADGET
    Q_PROPERTY(QString tabId MEMBER tabId)
    Q_PROPERTY(QVariantMap tab MEMBER tab)

public:
    QString tabId;
    QVariantMap tab;

    const QString& key() const { return tabId; }
    bool operator==(const SavedTabsPageTabRow&) const = default;
};

using SavedTabsPageTabModel = KeyedListModel<SavedTabsPageTabRow>;

/// One set card of the saved tabs page: the set's texts and the model of its tab rows, which
/// lives as long as the set is shown.
struct SavedTabsPageSetRow
{
    Q_GADGET
    Q_PROPERTY(QString setId MEMBER setId)
    Q_PROPERTY(QVariantMap set MEMBER set)
    Q_PROPERTY(QObject* tabs MEMBER tabs)

public:
    QString setId;
    QVariantMap set;
    QObject* tabs = nullptr;

    const QString& key() const { return setId; }
    bool operator==(const SavedTabsPageSetRow&) const = default;
};

using SavedTabsPageSetModel = KeyedListModel<SavedTabsPageSetRow>;

} // namespace vantorel
