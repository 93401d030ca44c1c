// The yardstick of the start-up benchmark: a bare Qt main window of the editor's default size.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(1000, 700);
    window.show();
    return application.exec();
}
