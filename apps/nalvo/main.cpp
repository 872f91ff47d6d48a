/*
 * Starts the desktop program: the command line either ends it at once with a text and a status, or
 * leads to the main event loop. The QApplication comes first because the Qt calls after it depend
 * on it.
 */
#include "platform/Resource.h"
#include "ui/Nalvo.h"
#include "ui/NalvoResources.h"
#include "ui/resource.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InitNalvoApplication();
    QApplication::setWindowIcon(platform::LoadIcon(IDR_MAINFRAME));
    const CommandLine line = ParseCommandLine(QApplication::arguments());
    switch (line.action) {
    case CommandLine::Action::Help:
        std::puts(
            "Cách dùng: nalvo\nTìm lộ trình xe buýt: chọn thành phố, xem tuyến, tìm lộ trình.");
        return 0;
    case CommandLine::Action::Version:
        std::printf("nalvo %s\n", qPrintable(QApplication::applicationVersion()));
        return 0;
    case CommandLine::Action::Error:
        std::fprintf(stderr, "%s\n", qPrintable(line.message));
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    // Declared after `app`, so it is destroyed before the QApplication.
    CNalvoApp theApp;
    if (!theApp.InitInstance(QApplication::arguments())) {
        return 1;
    }
    return QApplication::exec();
}
