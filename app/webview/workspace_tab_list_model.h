#pragma once

#include "core/keyed_list_model.h"

#include <QString>

namespace vantorel {

/// What a pane's tab bar shows of one tab; its properties are the roles its view reads.
struct WorkspaceTabRow
{
    Q_GADGET
    Q_PROPERTY(QString tabId MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool loading MEMBER loading)
    Q_PROPERTY(QString sessionLabel MEMBER sessionLabel)
    Q_PROPERTY(QString sessionEmail MEMBER sessionEmail)
    Q_PROPERTY(QString sessionColour MEMBER sessionColour)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(bool isWebTab MEMBER isWebTab)
    Q_PROPERTY(bool canRefresh MEMBER canRefresh)
    Q_PROPERTY(bool isMap MEMBER isMap)

public:
    QString id;
    QString title;
    bool loading = false;
    QString sessionLabel;
    QString sessionEmail;
    QString sessionColour;
    QString icon;
    bool isWebTab = true;
    bool canRefresh = true;
    /// A live map tab, whose strip entry can receive the docked map toolbar.
    bool isMap = false;

    const QString& key() const { return id; }
    friend bool operator==(const WorkspaceTabRow&, const WorkspaceTabRow&) = default;
};

/// The tabs of one pane's bar, or of the workspace's focused pane, as a list model for its view.
using WorkspaceTabListModel = KeyedListModel<WorkspaceTabRow>;

} // namespace vantorel
