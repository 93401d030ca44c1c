// The yardstick of the start-up benchmark: a bare Qt main window as large as the editor's first window, so
// that both hand the window system the same pixels. On the benchmark's screen the editor's bars need more
// than three quarters of it, so its first window takes the whole available screen, maximised.
#include <QApplication>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    const QRect available = application.primaryScreen()->availableGeometry();
    window.resize(available.size());
    window.move(available.topLeft());
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.show();
    return application.exec();
}
