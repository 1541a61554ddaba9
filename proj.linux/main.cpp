// Pelorin's entry point. The window, the engine and the workspace start here once they exist;
// until then the program only reports where it found its parts.
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QDir dir(QCoreApplication::applicationDirPath());
    std::printf("Pelorin: the application window is not built yet.\n");
    std::printf("Pelorin: resources in %s\n", qPrintable(dir.filePath("Resources")));
    std::printf("Pelorin: plug-ins in %s\n", qPrintable(dir.filePath("PlugIns")));
    return 0;
}
