#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// The photo address the platform sent, resolved against the platform origin: accepted only
/// with a host and no user information, over https, or over http on the very origin of an
/// http base.
std::optional<QUrl> assetPhotoUri(const QString& address, const QUrl& base);

/// The fallback icon's size in a square of `size`: 0.45 of it, held between 16 and 28.
double assetPhotoPlaceholderSize(double size);

/// The square thumbnail of an asset's photo: what it loads, how it is described and whether
/// tapping opens the preview.
class AssetPhotoState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString address MEMBER m_address NOTIFY changed)
    Q_PROPERTY(QUrl base MEMBER m_base NOTIFY changed)
    Q_PROPERTY(QString label MEMBER m_label NOTIFY changed)
    Q_PROPERTY(double size MEMBER m_size NOTIFY changed)
    Q_PROPERTY(bool preview MEMBER m_preview NOTIFY changed)
    Q_PROPERTY(double pixelRatio MEMBER m_pixelRatio NOTIFY changed)
    Q_PROPERTY(QUrl uri READ uri NOTIFY changed)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY changed)
    Q_PROPERTY(bool opensPreview READ opensPreview NOTIFY changed)
    Q_PROPERTY(double placeholderSize READ placeholderSize NOTIFY changed)
    Q_PROPERTY(int decodeWidth READ decodeWidth NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)

public:
    using QObject::QObject;

    QUrl uri() const { return assetPhotoUri(m_address, m_base).value_or(QUrl()); }
    bool hasPhoto() const { return assetPhotoUri(m_address, m_base).has_value(); }
    bool opensPreview() const { return hasPhoto() && m_preview; }
    double placeholderSize() const { return assetPhotoPlaceholderSize(m_size); }
    /// The width the thumbnail decodes at, so a small square never decodes the whole photo.
    int decodeWidth() const;
    QString description() const;
    QString tooltip() const { return opensPreview() ? QStringLiteral("View asset photo") : QString(); }

signals:
    void changed();

private:
    QString m_address;
    QUrl m_base;
    QString m_label;
    double m_size = 72;
    bool m_preview = false;
    double m_pixelRatio = 1;
};

} // namespace vantorel
