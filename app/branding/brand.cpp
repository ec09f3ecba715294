#include "branding/brand.h"

#include <stdexcept>

#ifndef VANTOREL_BRAND_KEY
#define VANTOREL_BRAND_KEY "vantorel"
#endif

namespace vantorel {

Brand::Brand(Value value, QString key, QString displayName, QString platformHost, QColor brand, QColor accent)
    : m_value(value)
    , m_key(std::move(key))
    , m_displayName(std::move(displayName))
    , m_platformHost(std::move(platformHost))
    , m_brandColour(brand)
    , m_accentColour(accent)
{ }

const QList<Brand>& Brand::all()
{
    // Every brand's platform lives under one registrable root domain (VantorelConfig::sessionCookieRootDomain).
    // Each accent is dark enough for white text or light enough for the dark ink that the theme
    // puts on it (at least 4.5:1 either way): no accent lies in the band where neither reads.
    static const QList<Brand> brands{
        Brand(Value::vantorel, QStringLiteral("vantorel"), QStringLiteral("Vantorel"),
              QStringLiteral("vantorel.fleet-platform.example"), QColor(0xFF1F3A5F), QColor(0xFF1570EB)),
        Brand(Value::dorvika, QStringLiteral("dorvika"), QStringLiteral("Dorvika"),
              QStringLiteral("dorvika.fleet-platform.example"), QColor(0xFF4B2A7B), QColor(0xFFE4AF3F)),
        Brand(Value::mellitra, QStringLiteral("mellitra"), QStringLiteral("Mellitra"),
              QStringLiteral("mellitra.fleet-platform.example"), QColor(0xFF0F5E4E), QColor(0xFF1A836A)),
        Brand(Value::ulmora, QStringLiteral("ulmora"), QStringLiteral("Ulmora"),
              QStringLiteral("ulmora.fleet-platform.example"), QColor(0xFF6E1E2A), QColor(0xFFDC3427)),
        Brand(Value::grendavo, QStringLiteral("grendavo"), QStringLiteral("Grendavo"),
              QStringLiteral("grendavo.fleet-platform.example"), QColor(0xFF27421C), QColor(0xFF8FC846)),
        Brand(Value::paskeri, QStringLiteral("paskeri"), QStringLiteral("Paskeri"),
              QStringLiteral("paskeri.fleet-platform.example"), QColor(0xFF22313E), QColor(0xFFF4A65E)),
    };
    return brands;
}

const Brand& Brand::fromKey(const QString& key)
{
    for (const Brand& brand : all()) {
        if (brand.key() == key)
            return brand;
    }
    throw std::invalid_argument(QStringLiteral("Unknown brand \"%1\"").arg(key).toStdString());
}

QString Brand::buildKey()
{
    return QStringLiteral(VANTOREL_BRAND_KEY);
}

const Brand& Brand::current()
{
    // Not cached on failure: every use of a build with a bad key fails the same way.
    static const Brand* cached = nullptr;
    if (!cached)
        cached = &fromKey(buildKey());
    return *cached;
}

QString Brand::logoAsset() const
{
    return QStringLiteral("assets/brands/") + m_key + QStringLiteral("_logo.png");
}

QString Brand::logoUrl() const
{
    return QStringLiteral("qrc:/") + logoAsset();
}

QString Brand::toString() const
{
    return QStringLiteral("Brand.") + m_key;
}

} // namespace vantorel
