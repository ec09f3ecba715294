#pragma once

#include "core/keyed_list_model.h"

#include <QString>

namespace vantorel {

/// What a window shows of one of its panes; its properties are the roles its view reads.
struct WorkspacePaneRow
{
    Q_GADGET
    Q_PROPERTY(QString paneId MEMBER id)
    Q_PROPERTY(bool focused MEMBER focused)
    Q_PROPERTY(QString selectedTabId MEMBER selectedTabId)
    Q_PROPERTY(int tabCount MEMBER tabCount)

public:
    QString id;
    bool focused = false;
    QString selectedTabId;
    int tabCount = 0;

    const QString& key() const { return id; }
    friend bool operator==(const WorkspacePaneRow&, const WorkspacePaneRow&) = default;
};

/// The panes of a window as a list model for its view.
using WorkspacePaneListModel = KeyedListModel<WorkspacePaneRow>;

} // namespace vantorel
