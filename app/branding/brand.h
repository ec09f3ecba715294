#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace vantorel {

/// One white-label brand of the product; a build serves exactly one of them.
class Brand
{
public:
    enum class Value {
        vantorel,
        dorvika,
        mellitra,
        ulmora,
        grendavo,
        paskeri
    };

    /// Every brand in declaration order.
    static const QList<Brand>& all();

    /// The build's brand, looked up once from the build-time brand key.
    /// Throws std::invalid_argument "Unknown brand \"key\"" when no brand has that key.
    static const Brand& current();

    /// The first brand whose key equals `key`; throws like current() otherwise.
    static const Brand& fromKey(const QString& key);

    /// The key the build was made with.
    static QString buildKey();

    Value value() const { return m_value; }
    QString key() const { return m_key; }
    QString displayName() const { return m_displayName; }
    /// Default host of the brand's web platform; the running host is a setting (VantorelConfig).
    QString platformHost() const { return m_platformHost; }
    QColor brandColour() const { return m_brandColour; }
    QColor accentColour() const { return m_accentColour; }
    /// "assets/brands/<key>_logo.png"
    QString logoAsset() const;
    /// The same image as a resource URL for views.
    QString logoUrl() const;
    /// "Brand.<value name>"
    QString toString() const;

    bool operator==(const Brand& other) const { return m_value == other.m_value; }

private:
    Brand(Value value, QString key, QString displayName, QString platformHost, QColor brand, QColor accent);

    Value m_value;
    QString m_key;
    QString m_displayName;
    QString m_platformHost;
    QColor m_brandColour;
    QColor m_accentColour;
};

} // namespace vantorel
