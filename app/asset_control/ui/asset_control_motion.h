#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vantorel {

/// The asset-control views' motion and text-size settings. Qt 6.4 reads neither a reduced-motion
/// wish nor a text scale from the desktop, so both are settings of our own, read once from
/// VANTOREL_REDUCED_MOTION ("1") and VANTOREL_TEXT_SCALE (0.5 to 3) and changeable while running.
class AssetControlMotion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale WRITE setTextScale NOTIFY changed)

public:
    /// The one instance every view shares.
    static AssetControlMotion& shared();
    static AssetControlMotion* create(QQmlEngine*, QJSEngine*);

    bool reduced() const { return m_reduced; }
    void setReduced(bool reduced);
    double textScale() const { return m_textScale; }
    void setTextScale(double scale);
    /// A duration of `milliseconds`, or none with reduced motion.
    Q_INVOKABLE int ms(int milliseconds) const { return m_reduced ? 0 : milliseconds; }

signals:
    void changed();

private:
    AssetControlMotion();

    bool m_reduced = false;
    double m_textScale = 1;
};

} // namespace vantorel
