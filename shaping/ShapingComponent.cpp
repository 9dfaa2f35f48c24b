// The shaping code as a component the office loads into its own process,
// so that shaping a document costs calls inside the office instead of
// round trips over the pipe. It keeps no state and lets no exception out:
// the office, not this program, owns the process.

#include "shaping/Shaping.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase1.hxx>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <rtl/ref.hxx>
#include <uno/environment.h>
#include <uno/lbnames.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::Sequence;

// The thread of the office's event loop, once an action has run there.
std::atomic<std::thread::id> g_eventLoopThread;
// Which thread runs an action. The first time two are under way at once,
// the office is shared by several callers: from then on each runs on its
// caller's thread, once none is left on the event loop (loads there were
// seen to fail amid another caller's calls).
class ActionGate {
public:
    // Whether the action goes to the event loop; waits for the event loop's
    // actions to end when it does not.
    bool enter()
    {
        std::unique_lock lock(m_mutex);
        if (m_underWay > 0)
            m_shared = true;
        ++m_underWay;
        if (!m_shared) {
            ++m_onEventLoop;
            return true;
        }
        m_eventLoopFree.wait(lock, [this] { return m_onEventLoop == 0; });
        return false;
    }

    void leave(bool fromEventLoop)
    {
        const std::lock_guard lock(m_mutex);
        --m_underWay;
        if (fromEventLoop && --m_onEventLoop == 0)
            m_eventLoopFree.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_eventLoopFree;
    int m_underWay = 0;
    int m_onEventLoop = 0;
    bool m_shared = false;
};

ActionGate g_gate;

struct ThroughGate {
    ThroughGate() : onEventLoop(g_gate.enter()) {}
    ~ThroughGate() { g_gate.leave(onEventLoop); }
    ThroughGate(const ThroughGate&) = delete;
    ThroughGate& operator=(const ThroughGate&) = delete;
    const bool onEventLoop;
};

// One action run from the office's event loop, while the caller waits.
class EventLoopAction : public cppu::WeakImplHelper1<css::awt::XCallback> {
public:
    explicit EventLoopAction(const Sequence<css::beans::NamedValue>& arguments)
        : m_arguments(arguments)
    {
    }

    void SAL_CALL notify(const css::uno::Any&) override
    {
        g_eventLoopThread = std::this_thread::get_id();
        Sequence<css::beans::NamedValue> result = dv::shaping::runShapingAction(m_arguments);
        const std::lock_guard lock(m_mutex);
        m_result = std::move(result);
        m_done = true;
        m_doneChanged.notify_all();
    }

    Sequence<css::beans::NamedValue> result()
    {
        std::unique_lock lock(m_mutex);
        m_doneChanged.wait(lock, [this] { return m_done; });
        return m_result;
    }

private:
    const Sequence<css::beans::NamedValue> m_arguments;
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    bool m_done = false;
    Sequence<css::beans::NamedValue> m_result;
};

class ShapingJob : public cppu::WeakImplHelper2<css::task::XJob, css::lang::XServiceInfo> {
public:
    explicit ShapingJob(Reference<css::uno::XComponentContext> office) : m_office(std::move(office))
    {
    }

    // Each action runs where the office runs its own work, its event loop,
    // not on the thread of the pipe the call came in on: that thread lets go
    // of the office between any two of the action's calls, and the office
    // then spends its idle time on the documents, such as laying out a whole
    // copy just loaded before the action can hold its layout (half of a long
    // document's merge), and hands the office back and forth for each call.
    // An office that several callers drive at once keeps each caller's
    // actions on its own thread, as its other calls are (`ActionGate`).
    css::uno::Any SAL_CALL execute(const Sequence<css::beans::NamedValue>& arguments) override
    {
        // Called back from inside an action there: it runs at once.
        if (std::this_thread::get_id() == g_eventLoopThread.load())
            return css::uno::Any(dv::shaping::runShapingAction(arguments));
        const ThroughGate gate;
        if (!gate.onEventLoop)
            return css::uno::Any(dv::shaping::runShapingAction(arguments));
        rtl::Reference<EventLoopAction> action = new EventLoopAction(arguments);
        try {
            css::awt::AsyncCallback::create(m_office)->addCallback(
                Reference<css::awt::XCallback>(action.get()), css::uno::Any());
        } catch (const css::uno::Exception&) {
            // No event loop to go to (the office is ending): run it here.
            return css::uno::Any(dv::shaping::runShapingAction(arguments));
        }
        return css::uno::Any(action->result());
    }

    rtl::OUString SAL_CALL getImplementationName() override
    {
        return rtl::OUString::createFromAscii(dv::shaping::kShapingImplementationName);
    }

    sal_Bool SAL_CALL supportsService(const rtl::OUString& name) override
    {
        return cppu::supportsService(this, name);
    }

    Sequence<rtl::OUString> SAL_CALL getSupportedServiceNames() override
    {
        const rtl::OUString name =
            rtl::OUString::createFromAscii(dv::shaping::kShapingImplementationName);
        return Sequence<rtl::OUString>(&name, 1);
    }

private:
    const Reference<css::uno::XComponentContext> m_office;
};

Reference<css::uno::XInterface>
    SAL_CALL createShapingJob(const Reference<css::uno::XComponentContext>& office)
{
    return static_cast<cppu::OWeakObject*>(new ShapingJob(office));
}

} // namespace

extern "C" SAL_DLLPUBLIC_EXPORT void
component_getImplementationEnvironment(char const** environmentTypeName, uno_Environment**)
{
    *environmentTypeName = CPPU_CURRENT_LANGUAGE_BINDING_NAME;
}

extern "C" SAL_DLLPUBLIC_EXPORT void* component_getFactory(char const* implementationName, void*,
                                                           void*)
{
    if (!implementationName ||
        std::strcmp(implementationName, dv::shaping::kShapingImplementationName) != 0)
        return nullptr;
    try {
        const rtl::OUString name =
            rtl::OUString::createFromAscii(dv::shaping::kShapingImplementationName);
        Reference<css::lang::XSingleComponentFactory> factory = cppu::createSingleComponentFactory(
            createShapingJob, name, Sequence<rtl::OUString>(&name, 1));
        factory->acquire();
        return factory.get();
    } catch (...) {
        return nullptr;
    }
}
