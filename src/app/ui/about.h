#pragma once

#include <QDialog>

// The About box: title, version line and a notice on the card game's names
// and artwork over a background of our own drawing. Shown modal; OK closes it.
class About : public QDialog {
    Q_OBJECT
public:
    explicit About(QWidget* parent = nullptr);

    // Shows a fresh About box modally, owned by the given window.
    static void ShowModal(QWidget* owner);

    // The pictures, drawn in code.
    static QPixmap BackgroundPicture(const QSize& size);
    static QPixmap EmblemPicture(const QSize& size, bool mirrored);
};
