#include "FloatingPointTraps.h"

#include <cfenv>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fenv.h>
#include <ucontext.h>

namespace {

const int trapped = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

// The GL driver stack of Mesa: its DRI driver, the gallium and LLVM libraries it runs on; and
// the L-BFGS-B solver, whose own CPU-time bookkeeping (timer_) faults now and then on a busy
// machine.
bool isDriverLibrary(const char* path)
{
    static const char* const names[] = {"_dri.so", "libgallium", "libLLVM", "libglapi",
                                        "libGLX_mesa", "liblbfgsb"};
    for (const char* name : names)
        if (std::strstr(path, name))
            return true;
    return false;
}

void onFloatingPointFault(int, siginfo_t*, void* context)
{
    ucontext_t* uc = static_cast<ucontext_t*>(context);
    void* pc = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
    Dl_info where;
    const bool known = dladdr(pc, &where) != 0 && where.dli_fname != nullptr;
    if (!known || isDriverLibrary(where.dli_fname)) {
        // Mask the traps in the interrupted context and clear its flags: the faulting
        // instruction runs again and completes.
        fpregset_t fp = uc->uc_mcontext.fpregs;
        fp->mxcsr |= unsigned(trapped) << 7;
        fp->mxcsr &= ~0x3fu;
        fp->cwd |= trapped;
        fp->swd &= ~0xffu;
        return;
    }
    // Our fault: back to the default action, so the instruction stops the binary when it runs
    // again and the test fails on the spot.
    std::signal(SIGFPE, SIG_DFL);
}

} // namespace

void trapFloatingPointFaults()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onFloatingPointFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, nullptr);
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(trapped);
}

FloatingPointTrapsMasked::FloatingPointTrapsMasked() : saved(fegetexcept())
{
    fedisableexcept(FE_ALL_EXCEPT);
}

FloatingPointTrapsMasked::~FloatingPointTrapsMasked()
{
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(saved);
}
