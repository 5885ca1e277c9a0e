#pragma once

#include <QMainWindow>

struct AppState;

// The main window: two card databases side by side.
class Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Main(AppState& state, QWidget* parent = nullptr);

private:
    AppState& state_;
};
