#include "mainwin/ui/main_window.h"

#include "app/app_state.h"
#include "app/version.h"

Main::Main(AppState& state, QWidget* parent)
    : QMainWindow(parent), state_(state)
{
    setObjectName("Main");
    setWindowTitle(ProductTitle);
    resize(1000, 700);
}
