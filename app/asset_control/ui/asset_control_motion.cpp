/*
 * Keeps one process-wide object with the motion and text-size settings, filled from the
 * environment on first use; its setters signal only real changes.
 */
#include "asset_control/ui/asset_control_motion.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace vantorel {

AssetControlMotion::AssetControlMotion()
{
    m_reduced = qEnvironmentVariable("VANTOREL_REDUCED_MOTION") == QLatin1String("1");
    bool ok = false;
    const double scale = qEnvironmentVariable("VANTOREL_TEXT_SCALE").toDouble(&ok);
    // An unset or non-numeric variable leaves the scale at 1.
    if (ok)
        setTextScale(scale);
}

AssetControlMotion& AssetControlMotion::shared()
{
    // Created on the first call and never deleted, so it outlives the engines that use it.
    static AssetControlMotion* const instance = new AssetControlMotion();
    return *instance;
}

AssetControlMotion* AssetControlMotion::create(QQmlEngine*, QJSEngine*)
{
    AssetControlMotion* instance = &shared();
    // Every engine shares the one instance; none of them owns it.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::CppOwnership);
    return instance;
}

void AssetControlMotion::setReduced(bool reduced)
{
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    emit changed();
}

void AssetControlMotion::setTextScale(double scale)
{
    // NaN has to be turned away here, as clamp would let it through.
    if (!std::isfinite(scale))
        return;
    // Clamped before the comparison: 4 and then 5 both become 3, so the second call signals
    // nothing.
    scale = std::clamp(scale, 0.5, 3.0);
    if (m_textScale == scale)
        return;
    m_textScale = scale;
    emit changed();
}

} // namespace vantorel
