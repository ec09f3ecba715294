#pragma once

#include "live_map/history/history_replay_link.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

namespace vantorel {

class AssetHistoryScreenState;
class HistoryScreenReplay;

/// A part of the history screen's view that works over the screen's replay link: it follows the
/// link, its replay and its screen, and announces every change of any of them. Subclasses name
/// it with its namespace, as for `HistorySelectedRecordView`.
class HistoryLinkedState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(vantorel::HistoryReplayLink* link READ link WRITE setLink NOTIFY changed)

public:
    explicit HistoryLinkedState(QObject* parent = nullptr);
    ~HistoryLinkedState() override;

    HistoryReplayLink* link() const { return m_link; }
    void setLink(HistoryReplayLink* link);

signals:
    void changed();

protected:
    AssetHistoryScreenState* screen() const;
    HistoryScreenReplay* replay() const;
    /// Runs on every change of the link, its replay or its screen, before `changed`.
    virtual void linkedChanged() { }

private:
    void follow();
    void announce();
    /// The values of every property told by `changed`, in declaration order.
    QVariantList toldValues() const;

    QPointer<HistoryReplayLink> m_link;
    QMetaObject::Connection m_screenConnection;
    QMetaObject::Connection m_selectionConnection;
    QVariantList m_told;
};

} // namespace vantorel
