#pragma once

// Sets a flag for a scope and puts it back as it was when the scope ends (or
// at End), so that a nested use leaves the outer one standing. The grid marks
// with it what it is doing, so that the changes it makes itself do not come
// back to it as the user's.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~ScopedFlag() { End(); }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;
    // Puts the flag back before the scope ends.
    void End()
    {
        if (!ended_)
            flag_ = was_;
        ended_ = true;
    }

private:
    bool& flag_;
    const bool was_;
    bool ended_ = false;
};
