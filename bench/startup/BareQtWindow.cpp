// The yardstick of the start-up benchmark: a bare Qt main window as large as the editor's first window,
// three quarters of the screen, so that both hand the window system the same pixels.
#include <QApplication>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(application.primaryScreen()->availableSize() * 3 / 4);
    window.show();
    return application.exec();
}
