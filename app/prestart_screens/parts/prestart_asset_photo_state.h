#pragma once

#include "prestart_screens/parts/prestart_cached_image.h"

#include <QCoro/QCoroTask>

namespace vantorel {

/// What an asset's photo thumbnail shows: the file from the screen's image cache, or the
/// placeholder when there is no usable photo. The view calls decodeFailed() when the file
/// will not decode; the copy is then forgotten and removed so the next opening downloads it.
class PrestartAssetPhotoState : public PrestartCachedImage
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(bool hasFile READ hasFile NOTIFY changed)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY accessibleNameChanged)

public:
    explicit PrestartAssetPhotoState(QObject* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);

    /// A file to show that has not failed to decode.
    bool hasFile() const { return m_file.has_value() && !m_decodeFailed; }
    /// "Photo of " and the label with a file, "Asset " and the label without.
    QString accessibleName() const;

    /// The file of `generation` would not decode: the placeholder at once, then (once per
    /// generation, after this turn) the file forgotten and its cached copy removed.
    Q_INVOKABLE void decodeFailed(int generation);

    /// The side to decode at: physical pixels, rounded up, within 1 to 2048.
    Q_INVOKABLE static int decodeSide(qreal side, qreal devicePixelRatio);
    /// The placeholder icon's size for a square of `side`.
    Q_INVOKABLE static qreal placeholderIconSize(qreal side);

signals:
    void labelChanged();
    void accessibleNameChanged();

protected:
    void load() override { open(); }

private:
    QCoro::Task<> open();
    QCoro::Task<> dropUnreadable();

    QString m_label;
    bool m_decodeFailed = false;
    int m_removedGeneration = 0;
};

} // namespace vantorel
