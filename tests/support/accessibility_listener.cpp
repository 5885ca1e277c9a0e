#include "support/accessibility_listener.h"

// The platform layer's accessibility object, as far as the listener needs
// it (Qt installs no headers of its platform layer here): the one a
// platform's integration holds, which its bridge turns on and off. The
// offscreen platform keeps the default one, off.
class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration* platform_integration;
};

namespace qvtest {

namespace {

AccessibilityListener*& current()
{
    static AccessibilityListener* listener = nullptr;
    return listener;
}

void setPlatformAccessibility(bool on)
{
    if (QPlatformIntegration* integration = QGuiApplicationPrivate::platform_integration)
        if (QPlatformAccessibility* accessibility = integration->accessibility())
            accessibility->setActive(on);
}

} // namespace

AccessibilityListener::AccessibilityListener() : previous_(QAccessible::installUpdateHandler(&AccessibilityListener::Hear))
{
    current() = this;
    setPlatformAccessibility(true);
}

AccessibilityListener::~AccessibilityListener()
{
    setPlatformAccessibility(false);
    QAccessible::installUpdateHandler(previous_);
    current() = nullptr;
}

std::vector<HeardEvent> AccessibilityListener::Of(QAccessible::Event type) const
{
    std::vector<HeardEvent> out;
    for (const HeardEvent& h : heard_)
        if (h.Type == type)
            out.push_back(h);
    return out;
}

void AccessibilityListener::Hear(QAccessibleEvent* event)
{
    if (!current())
        return;
    HeardEvent h;
    h.Type = event->type();
    h.Object = event->object();
    if (QAccessibleInterface* i = event->accessibleInterface(); i && i->isValid()) {
        h.Id = QAccessible::uniqueId(i);
        h.Role = i->role();
        h.Name = i->text(QAccessible::Name);
        h.Selected = i->state().selected;
        if (QAccessibleTableCellInterface* cell = i->tableCellInterface()) {
            h.Row = cell->rowIndex();
            const QList<QAccessibleInterface*> heads = cell->columnHeaderCells();
            h.Heading = heads.size() == 1 && heads[0] ? heads[0]->text(QAccessible::Name) : QString();
        }
    }
    current()->heard_.push_back(h);
}

} // namespace qvtest
