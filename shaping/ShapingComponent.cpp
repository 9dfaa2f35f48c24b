// The shaping code as a component the office loads into its own process,
// so that shaping a document costs calls inside the office instead of
// round trips over the pipe. It keeps no state and lets no exception out:
// the office, not this program, owns the process.

#include "shaping/Shaping.h"

#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XSingleComponentFactory.hpp>
#include <com/sun/star/task/XJob.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <uno/environment.h>
#include <uno/lbnames.h>

#include <cstring>

namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::Sequence;

class ShapingJob : public cppu::WeakImplHelper2<css::task::XJob, css::lang::XServiceInfo> {
public:
    css::uno::Any SAL_CALL execute(const Sequence<css::beans::NamedValue>& arguments) override
    {
        return css::uno::Any(dv::shaping::runShapingAction(arguments));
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
};

Reference<css::uno::XInterface>
    SAL_CALL createShapingJob(const Reference<css::uno::XComponentContext>&)
{
    return static_cast<cppu::OWeakObject*>(new ShapingJob);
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
