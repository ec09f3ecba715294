#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// The theme's icon font (Debian's Material Icons font) and its codepoints by name, read from
/// the font's own codepoints file; VNIcon draws with it. A name the font lacks gives no glyph
/// and a warning, so a view that asks for one fails its smoke test instead of drawing nothing.
class VNIcons : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString family READ family CONSTANT)

public:
    explicit VNIcons(QObject* parent = nullptr);

    /// The font's family once it is loaded; empty when the font could not be loaded.
    QString family() const { return m_family; }
    /// The glyph of `name` as text, or an empty string (with a warning) when the font lacks it.
    Q_INVOKABLE QString glyph(const QString& name) const;

    /// The codepoint of `name` in the font's codepoints file, or none.
    static std::optional<char32_t> codepoint(const QString& name);
    /// The font file, as a resource.
    static QString fontResource();

private:
    QString m_family;
};

} // namespace vantorel
