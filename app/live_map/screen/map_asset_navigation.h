#pragma once

#include "live_map/screen/asset_navigation.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class LiveMapScreenState;

/// The details header's previous/next control over the screen's fleet list: where the selected
/// asset stands in it, and the steps to its neighbours.
class MapAssetNavigation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the live map screen's panels.")
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(int total READ total NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString counter READ counter NOTIFY changed)
    Q_PROPERTY(bool previousEnabled READ previousEnabled NOTIFY changed)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY changed)
    /// The width the compact control asks of a panel header.
    Q_PROPERTY(double headerWidth READ headerWidth NOTIFY changed)

public:
    explicit MapAssetNavigation(LiveMapScreenState* screen, QObject* parent = nullptr);

    int index() const { return m_state.index; }
    int total() const { return m_state.total; }
    QString label() const { return assetNavigationLabel(m_state.index, m_state.total); }
    QString counter() const { return assetNavigationCounter(m_state.index, m_state.total); }
    bool previousEnabled() const { return m_state.previousEnabled; }
    bool nextEnabled() const { return m_state.nextEnabled; }
    double headerWidth() const { return m_headerWidth; }

    void update(const AssetNavigationState& state);

    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();

signals:
    void changed();

private:
    QPointer<LiveMapScreenState> m_screen;
    AssetNavigationState m_state;
    double m_headerWidth = 0;
};

} // namespace vantorel
