#pragma once

#include "prestart/ui/prestart_theme.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The colours of a VNButton: its fill, or the disabled fill, and the label that reads on it.
class VNButtonStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::VNThemeContext context READ context WRITE setContext NOTIFY changed)
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor label READ label NOTIFY changed)

public:
    using QObject::QObject;

    VNThemeContext context() const { return m_context; }
    void setContext(const VNThemeContext& context);
    QColor fill() const { return m_fill; }
    void setFill(const QColor& fill);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    QColor background() const { return colours().fill; }
    QColor label() const { return colours().label; }

signals:
    void changed();

private:
    VNButtonColours colours() const { return vnButtonColours(m_context, m_fill, m_enabled); }

    VNThemeContext m_context;
    QColor m_fill = Qt::black;
    bool m_enabled = true;
};

/// The colours of a VNBanner.
class VNBannerStyle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::VNThemeContext context READ context WRITE setContext NOTIFY changed)
    Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY changed)

public:
    using QObject::QObject;

    VNThemeContext context() const { return m_context; }
    void setContext(const VNThemeContext& context);
    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);

    QColor background() const { return vnBannerColours(m_context, m_colour).background; }
    QColor foreground() const { return vnBannerColours(m_context, m_colour).foreground; }

signals:
    void changed();

private:
    VNThemeContext m_context;
    QColor m_colour = Qt::black;
};

/// The state of a sheet body with pinned actions: whether its content overflows the space it
/// has (its scroll extent is above 0), and so whether the line above the actions shows.
class PinnedActionsSheetState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::VNThemeContext context READ context WRITE setContext NOTIFY borderColourChanged)
    Q_PROPERTY(qreal contentExtent READ contentExtent WRITE setContentExtent NOTIFY metricsChanged)
    Q_PROPERTY(qreal viewportExtent READ viewportExtent WRITE setViewportExtent NOTIFY metricsChanged)
    Q_PROPERTY(bool overflowing READ overflowing NOTIFY overflowingChanged)
    Q_PROPERTY(QColor borderColour READ borderColour NOTIFY borderColourChanged)

public:
    using QObject::QObject;

    VNThemeContext context() const { return m_context; }
    void setContext(const VNThemeContext& context);
    qreal contentExtent() const { return m_contentExtent; }
    void setContentExtent(qreal extent);
    qreal viewportExtent() const { return m_viewportExtent; }
    void setViewportExtent(qreal extent);

    bool overflowing() const { return m_overflowing; }
    QColor borderColour() const { return vnPinnedActionsBorder(m_context, m_overflowing); }

signals:
    void metricsChanged();
    /// Only when the flag really changes, so the sheet restyles only then.
    void overflowingChanged();
    void borderColourChanged();

private:
    void recompute();

    VNThemeContext m_context;
    qreal m_contentExtent = 0;
    qreal m_viewportExtent = 0;
    bool m_overflowing = false;
};

} // namespace vantorel
