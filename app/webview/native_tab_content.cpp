#include "webview/native_tab_content.h"

namespace vantorel {

NativeTabContent::~NativeTabContent()
{
    delete m_item.data();
}

void NativeTabContent::setItem(QQuickItem* item)
{
    if (item == m_item)
        return;
    delete m_item.data();
    m_item = item;
    emit itemChanged();
}

} // namespace vantorel
