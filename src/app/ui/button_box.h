#pragma once

#include <QDialogButtonBox>
#include <QString>

class QPushButton;

// A dialog's ending buttons (OK, Cancel, Finish...) in one box. The buttons
// stand in the order the window adds them, on every desktop: the box lays
// them out as the program's windows were designed (an accepting button, then
// the buttons of other actions, then the rejecting one), not after the
// desktop's custom of putting Cancel first. The box makes no button the
// default of its own: the window marks its default button, or none.
class ButtonBox : public QDialogButtonBox {
public:
    explicit ButtonBox(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal);

    // A button named `name` (its objectName) in `role`, added after the others.
    QPushButton* add(const QString& name, const QString& caption, ButtonRole role);

protected:
    bool event(QEvent* event) override;
};
