#include "app/app_state.h"
#include "app/version.h"
#include "mainwin/ui/main_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProductTitle);

    AppState state;
    Main window(state);
    window.show();
    return QApplication::exec();
}
