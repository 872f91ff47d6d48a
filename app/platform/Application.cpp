#include "Application.h"

#include "System.h"

#include <QApplication>
#include <QStyleFactory>

namespace platform {

void InitApplication() {
    QApplication::setApplicationName(QStringLiteral("nalvo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Nalvo"));
    QApplication::setApplicationVersion(QStringLiteral(NALVO_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("nalvo"));
    // One look on every desktop, as on the handheld the program was made for.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setFont(DialogFont(8));
}

} // namespace platform
