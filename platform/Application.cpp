#include "platform/Application.h"

#include "platform/System.h"

#include <QApplication>
#include <QStyleFactory>

namespace platform {

void InitApplication(const ApplicationInfo& info) {
    QApplication::setApplicationName(info.name);
    QApplication::setApplicationVersion(info.version);
    QGuiApplication::setDesktopFileName(info.name);
    // One look on every desktop, as on the handheld the program was made for.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setFont(DialogFont(8));
}

} // namespace platform
