// A window system for tests with a window manager: windows are drawn into
// images as on Qt's offscreen platform (the system's fonts, the Fusion look),
// on one screen of the size and work area the test asks for, and every
// top-level window gets the frame a window manager gives it, with the
// manager's ways: it comes when the window is first shown, a window the
// program did not place is put where the manager chooses, a maximised
// window's frame fills the work area, a restored window gets its box from
// before back, and each change reaches the program later, as an event of
// the window system.
//
// QT_QPA_PLATFORM=qvframed:screen=1024x600:work=0,24,1024,576:frame=2,30,2,8
// (all in device pixels; the frame's widths left, top, right, bottom; unless
// given, the screen is 1920 x 1080, the work area the whole screen and the
// frame 1, 20, 1, 5). QT_QPA_PLATFORM_PLUGIN_PATH names the folder this
// plugin is built in.
#include <QtGui/private/qgenericunixeventdispatcher_p.h>
#include <QtGui/private/qgenericunixfontdatabase_p.h>
#include <QtGui/private/qwindow_p.h>
#include <qpa/qplatformbackingstore.h>
#include <qpa/qplatformintegration.h>
#include <qpa/qplatformintegrationplugin.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformtheme.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QMargins>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace {

// What the test asks for, in device pixels.
struct Desk {
    QRect Screen{0, 0, 1920, 1080};
    QRect Work;
    QMargins Frame{1, 20, 1, 5};
};

QList<int> numbers(const QString& text, QChar separator)
{
    QList<int> out;
    for (const QString& part : text.split(separator)) {
        bool ok = false;
        out << part.trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    return out;
}

// Reads "screen=WxH", "work=x,y,w,h" and "frame=l,t,r,b"; a value it
// cannot read ends the test program, which would otherwise test something
// other than it asked for.
Desk readDesk(const QStringList& parameters)
{
    Desk d;
    for (const QString& p : parameters) {
        const QString name = p.section(QLatin1Char('='), 0, 0);
        const QString value = p.section(QLatin1Char('='), 1);
        if (name == QLatin1String("screen")) {
            const QList<int> n = numbers(value, QLatin1Char('x'));
            if (n.size() != 2 || n[0] <= 0 || n[1] <= 0)
                qFatal("qvframed: screen=%s is not WIDTHxHEIGHT", qPrintable(value));
            d.Screen = QRect(0, 0, n[0], n[1]);
        } else if (name == QLatin1String("work")) {
            const QList<int> n = numbers(value, QLatin1Char(','));
            if (n.size() != 4 || n[2] <= 0 || n[3] <= 0)
                qFatal("qvframed: work=%s is not X,Y,WIDTH,HEIGHT", qPrintable(value));
            d.Work = QRect(n[0], n[1], n[2], n[3]);
        } else if (name == QLatin1String("frame")) {
            const QList<int> n = numbers(value, QLatin1Char(','));
            if (n.size() != 4 || *std::min_element(n.begin(), n.end()) < 0)
                qFatal("qvframed: frame=%s is not LEFT,TOP,RIGHT,BOTTOM", qPrintable(value));
            d.Frame = QMargins(n[0], n[1], n[2], n[3]);
        } else {
            qFatal("qvframed: unknown setting %s", qPrintable(p));
        }
    }
    if (d.Work.isNull())
        d.Work = d.Screen;
    if (!d.Screen.contains(d.Work))
        qFatal("qvframed: the work area lies outside the screen");
    return d;
}

class Screen : public QPlatformScreen {
public:
    explicit Screen(const Desk& desk) : desk_(desk) {}
    QRect geometry() const override { return desk_.Screen; }
    QRect availableGeometry() const override { return desk_.Work; }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_RGB32; }
    QDpi logicalDpi() const override { return QDpi(96, 96); }
    QString name() const override { return QStringLiteral("framed"); }

private:
    Desk desk_;
};

// A window's pixels, kept in an image.
class ImageStore : public QPlatformBackingStore {
public:
    using QPlatformBackingStore::QPlatformBackingStore;
    QPaintDevice* paintDevice() override { return &image_; }
    void flush(QWindow*, const QRegion&, const QPoint&) override {}
    QImage toImage() const override { return image_; }
    void resize(const QSize& size, const QRegion&) override
    {
        const QImage::Format format =
            window()->format().hasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        if (image_.size() != size || image_.format() != format)
            image_ = QImage(size, format);
    }
    void beginPaint(const QRegion& region) override
    {
        if (!image_.hasAlphaChannel())
            return;
        QPainter painter(&image_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : region)
            painter.fillRect(r, Qt::transparent);
    }

private:
    QImage image_;
};

constexpr Qt::WindowStates Large = Qt::WindowMaximized | Qt::WindowFullScreen;

class FramedWindow : public QPlatformWindow {
public:
    FramedWindow(QWindow* window, const Desk& desk) : QPlatformWindow(window), desk_(desk)
    {
        static WId next = 1;
        id_ = next++;
        QPlatformWindow::setGeometry(initialGeometry(window, windowGeometry(), 160, 160));
        state_ = window->windowStates() & ~Qt::WindowActive;
    }

    WId winId() const override { return id_; }

    QMargins frameMargins() const override { return framed() ? desk_.Frame : QMargins(); }

    bool isExposed() const override { return mapped_ && !(state_ & Qt::WindowMinimized); }

    void setGeometry(const QRect& rect) override
    {
        QRect asked = rect;
        // A frame position puts the frame's corner there (once the window
        // has a frame; till then the manager moves it on showing).
        if (framed() && qt_window_private(window())->positionPolicy == QWindowPrivate::WindowFrameInclusive)
            asked.translate(desk_.Frame.left(), desk_.Frame.top());
        if (mapped_ && (state_ & Large)) {
            // The manager keeps a maximised window as it is; the box
            // asked for is the one it is restored to.
            normal_ = asked;
            place(geometry());
            return;
        }
        place(asked);
    }

    void setVisible(bool visible) override
    {
        if (visible == mapped_)
            return;
        mapped_ = visible;
        if (!visible) {
            QWindowSystemInterface::handleExposeEvent(window(), QRegion());
            if (QGuiApplication::focusWindow() == window())
                QWindowSystemInterface::handleWindowActivated(shownParent());
            return;
        }
        QRect box = geometry();
        if (managed()) {
            hadFrame_ = hadFrame_ || getsFrame();
            const QMargins frame = frameMargins();
            if (qt_window_private(window())->positionAutomatic)
                box.moveTopLeft(placedFrame(box.size().grownBy(frame)) + QPoint(frame.left(), frame.top()));
            else if (qt_window_private(window())->positionPolicy == QWindowPrivate::WindowFrameInclusive)
                box.translate(frame.left(), frame.top());
            normal_ = box;
            box = boxFor(state_);
        }
        place(box);
        QWindowSystemInterface::handleExposeEvent(window(), QRect(QPoint(), box.size()));
        if (managed() && acceptsFocus())
            QWindowSystemInterface::handleWindowActivated(window());
    }

    void setWindowState(Qt::WindowStates state) override
    {
        state &= ~Qt::WindowActive;
        const Qt::WindowStates was = state_;
        if (state == was)
            return;
        state_ = state;
        if (!mapped_ || !managed())
            return;
        if (!(was & Large))
            normal_ = geometry();
        // As a window manager does: the new box first, then the new state.
        place(boxFor(state));
        QWindowSystemInterface::handleWindowStateChanged(window(), state, int(was));
        if ((was ^ state) & Qt::WindowMinimized)
            QWindowSystemInterface::handleExposeEvent(
                window(), isExposed() ? QRegion(QRect(QPoint(), geometry().size())) : QRegion());
    }

    // The manager reads the window's least and greatest size when it needs
    // them, and keeps its windows' stacking order to itself.
    void propagateSizeHints() override {}
    void raise() override {}
    void lower() override {}

    void requestActivateWindow() override
    {
        if (mapped_)
            QWindowSystemInterface::handleWindowActivated(window());
    }

private:
    // A top-level window: the manager's business.
    bool managed() const { return !window()->parent(); }

    // A top-level window the manager puts a frame around, at its type and flags.
    bool getsFrame() const
    {
        if (!managed() || (window()->flags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)))
            return false;
        switch (window()->type()) {
        case Qt::Window:
        case Qt::Dialog:
        case Qt::Sheet:
        case Qt::Drawer:
        case Qt::Tool:
            return true;
        default:
            return false;
        }
    }
    // The frame is there once the window was shown, and not while it fills the screen.
    bool framed() const { return hadFrame_ && getsFrame() && !(state_ & Qt::WindowFullScreen); }

    bool acceptsFocus() const
    {
        return getsFrame() && !(window()->flags() & Qt::WindowDoesNotAcceptFocus);
    }

    QWindow* shownParent() const
    {
        QWindow* parent = window()->transientParent();
        return parent && parent->isVisible() ? parent : nullptr;
    }

    // The client box for a state: the work area less the frame when
    // maximised, the screen when full screen, else the box from before.
    QRect boxFor(Qt::WindowStates state) const
    {
        if (state & Qt::WindowFullScreen)
            return desk_.Screen;
        if (state & Qt::WindowMaximized)
            return desk_.Work.marginsRemoved(frameMargins());
        return normal_;
    }

    // Where the manager puts the corner of a frame of `size` that the
    // program did not place: centred on the window it belongs to, else at
    // the work area's top left; inside the work area where it fits, else
    // at its top or left edge.
    QPoint placedFrame(QSize size) const
    {
        const QRect& work = desk_.Work;
        QPoint at = work.topLeft();
        if (QWindow* parent = shownParent(); parent && parent->handle()) {
            const QRect outer = parent->handle()->geometry().marginsAdded(parent->handle()->frameMargins());
            at = outer.center() - QPoint(size.width() / 2, size.height() / 2);
        }
        auto within = [](int from, int length, int start, int room) {
            return std::max(start, std::min(from, start + room - length));
        };
        return QPoint(within(at.x(), size.width(), work.left(), work.width()),
                      within(at.y(), size.height(), work.top(), work.height()));
    }

    // Gives the window its box and tells the program, later, as the window
    // system does.
    void place(const QRect& box)
    {
        QPlatformWindow::setGeometry(box);
        QWindowSystemInterface::handleGeometryChange(window(), box);
    }

    Desk desk_;
    WId id_ = 0;
    Qt::WindowStates state_;
    QRect normal_;
    bool mapped_ = false;
    bool hadFrame_ = false;
};

// The look of a plain desktop: the Fusion style, the usual sans serif.
class Theme : public QPlatformTheme {
public:
    QVariant themeHint(ThemeHint hint) const override
    {
        if (hint == StyleNames)
            return QStringList{QStringLiteral("Fusion")};
        return QPlatformTheme::themeHint(hint);
    }
    const QFont* font(Font type) const override { return type == SystemFont ? &font_ : nullptr; }

private:
    QFont font_{QStringLiteral("Sans Serif"), 9};
};

class Integration : public QPlatformIntegration {
public:
    explicit Integration(const Desk& desk) : desk_(desk) {}
    ~Integration() override
    {
        if (screen_)
            QWindowSystemInterface::handleScreenRemoved(screen_);
    }

    void initialize() override
    {
        screen_ = new Screen(desk_);
        QWindowSystemInterface::handleScreenAdded(screen_, true);
    }

    bool hasCapability(Capability cap) const override
    {
        switch (cap) {
        case ThreadedPixmaps:
        case MultipleWindows:
        case NonFullScreenWindows:
        case NativeWidgets:
        case WindowManagement:
        case WindowActivation:
            return true;
        default:
            return false;
        }
    }

    QPlatformWindow* createPlatformWindow(QWindow* window) const override { return new FramedWindow(window, desk_); }
    QPlatformBackingStore* createPlatformBackingStore(QWindow* window) const override { return new ImageStore(window); }
    QAbstractEventDispatcher* createEventDispatcher() const override { return createUnixEventDispatcher(); }

    QPlatformFontDatabase* fontDatabase() const override
    {
        if (!fonts_)
            fonts_ = std::make_unique<QGenericUnixFontDatabase>();
        return fonts_.get();
    }

    QStringList themeNames() const override { return {QStringLiteral("qvframed")}; }
    QPlatformTheme* createPlatformTheme(const QString& name) const override
    {
        return name == QLatin1String("qvframed") ? new Theme : nullptr;
    }

private:
    Desk desk_;
    Screen* screen_ = nullptr;
    mutable std::unique_ptr<QPlatformFontDatabase> fonts_;
};

} // namespace

class FramedPlatformPlugin : public QPlatformIntegrationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformIntegrationFactoryInterface_iid FILE "framed_platform.json")
public:
    QPlatformIntegration* create(const QString& key, const QStringList& parameters) override
    {
        if (key.compare(QLatin1String("qvframed"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new Integration(readDesk(parameters));
    }
};

#include "framed_platform.moc"
