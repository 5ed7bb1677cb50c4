#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolvane"));
    QLabel window(QStringLiteral("Kolvane: nothing more is here yet."));
    window.setMargin(24);
    window.show();
    return app.exec();
}
