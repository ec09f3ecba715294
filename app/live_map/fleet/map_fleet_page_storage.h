#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace vantorel {

/// The small view state of one live map screen's fleet panel (open tree branches and the like),
/// kept by key for as long as the screen lives and never written to disk.
class MapFleetPageStorage
{
public:
    QVariant read(const QString& key) const { return m_values.value(key); }
    void write(const QString& key, QVariant value) { m_values.insert(key, std::move(value)); }

private:
    QHash<QString, QVariant> m_values;
};

} // namespace vantorel
