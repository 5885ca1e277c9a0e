#pragma once

// Shows the hourglass pointer while an object of this type lives (only when a
// GUI application runs; nothing otherwise).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool shown_ = false;
};
