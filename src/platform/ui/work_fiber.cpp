#include "platform/ui/work_fiber.h"

#include <cstdlib>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QV_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_FIBER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QV_FIBER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_FIBER_TSAN 1
#endif
#endif

#ifdef QV_FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef QV_FIBER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// The work's stack: room for the program's deepest calls (a printout under a
// message box), reserved and given pages only as they are used.
constexpr size_t StackBytes = size_t(16) << 20;

thread_local WorkFiber* running = nullptr;
thread_local WorkFiber* starting = nullptr;
// Staying scopes open on the thread.
thread_local int staying = 0;

} // namespace

struct WorkFiber::Context {
    ucontext_t caller{};
    ucontext_t own{};
    void* stack = nullptr;
    size_t guard = 0;
#ifdef QV_FIBER_ASAN
    void* fakeStack = nullptr;
    const void* callerBottom = nullptr;
    size_t callerSize = 0;
#endif
#ifdef QV_FIBER_TSAN
    void* callerFiber = nullptr;
    void* ownFiber = nullptr;
#endif

    // The switches, with the sanitizers told which stack is in use.
    void toWork()
    {
#ifdef QV_FIBER_ASAN
        void* save = nullptr;
        __sanitizer_start_switch_fiber(&save, static_cast<char*>(stack) + guard, StackBytes - guard);
#endif
#ifdef QV_FIBER_TSAN
        callerFiber = __tsan_get_current_fiber();
        __tsan_switch_to_fiber(ownFiber, 0);
#endif
        swapcontext(&caller, &own);
#ifdef QV_FIBER_ASAN
        __sanitizer_finish_switch_fiber(save, nullptr, nullptr);
#endif
    }
    void toCaller(bool ending)
    {
#ifdef QV_FIBER_ASAN
        __sanitizer_start_switch_fiber(ending ? nullptr : &fakeStack, callerBottom, callerSize);
#endif
#ifdef QV_FIBER_TSAN
        __tsan_switch_to_fiber(callerFiber, 0);
#endif
        if (ending) {
            setcontext(&caller);
            std::abort();
        }
        swapcontext(&own, &caller);
        arrived();
    }
    // First thing on the work's stack after each switch to it.
    void arrived()
    {
#ifdef QV_FIBER_ASAN
        __sanitizer_finish_switch_fiber(fakeStack, &callerBottom, &callerSize);
#endif
    }
};

WorkFiber::WorkFiber(std::function<void()> work) : work_(std::move(work)), context_(std::make_unique<Context>()) {}

WorkFiber::~WorkFiber()
{
    // A fiber stopped in the middle is never resumed again: its stack goes
    // with what it held (the work's objects are not destroyed).
    if (context_->stack)
        munmap(context_->stack, StackBytes);
#ifdef QV_FIBER_TSAN
    if (context_->ownFiber)
        __tsan_destroy_fiber(context_->ownFiber);
#endif
}

WorkFiber* WorkFiber::Current() { return running; }

void WorkFiber::entry()
{
    WorkFiber* self = starting;
    starting = nullptr;
    self->context_->arrived();
    try {
        self->work_();
    } catch (...) {
        self->Error = std::current_exception();
    }
    self->ended_ = true;
    running = nullptr;
    self->context_->toCaller(true);
}

bool WorkFiber::Resume()
{
    if (ended_ || running)
        return ended_;
    Context& c = *context_;
    if (!started_) {
        started_ = true;
        c.guard = size_t(sysconf(_SC_PAGESIZE));
        void* stack = mmap(nullptr, StackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                           -1, 0);
        if (stack == MAP_FAILED) {
            // No room for a stack of its own: the work runs here, whole.
            running = this;
            try {
                work_();
            } catch (...) {
                Error = std::current_exception();
            }
            running = nullptr;
            ended_ = true;
            return true;
        }
        c.stack = stack;
        mprotect(stack, c.guard, PROT_NONE);
        getcontext(&c.own);
        c.own.uc_stack.ss_sp = static_cast<char*>(stack) + c.guard;
        c.own.uc_stack.ss_size = StackBytes - c.guard;
        c.own.uc_link = nullptr;
        makecontext(&c.own, &WorkFiber::entry, 0);
#ifdef QV_FIBER_TSAN
        c.ownFiber = __tsan_create_fiber(0);
#endif
        starting = this;
    }
    running = this;
    c.toWork();
    running = nullptr;
    return ended_;
}

WorkFiber::Staying::Staying() { ++staying; }
WorkFiber::Staying::~Staying() { --staying; }

bool WorkFiber::CanYield() { return running && staying == 0; }

void WorkFiber::Yield()
{
    WorkFiber* self = running;
    if (!self || !self->context_->stack || staying > 0)
        return;
    running = nullptr;
    self->context_->toCaller(false);
    running = self;
}
