#pragma once

// The QML modules the asset-control tab's views load (the asset page's map among them), which a
// test binary of static modules registers itself.

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Desktop();
void qml_register_types_Vantorel_AssetControl();
void qml_register_types_Vantorel_LiveMapCanvas();

namespace vantorel::testing {

inline void registerAssetControlQmlTypes()
{
    qml_register_types_Vantorel_Navigation();
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_Desktop();
    qml_register_types_Vantorel_AssetControl();
    qml_register_types_Vantorel_LiveMapCanvas();
}

} // namespace vantorel::testing
