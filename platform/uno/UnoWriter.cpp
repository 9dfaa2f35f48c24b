// The Writer side of the import run: service manager, desktop, a new
// document, its controller and frame, and the dispatcher that pastes.

#include "platform/uno/OfficeConnection.h"
#include "platform/uno/PasteFidelity.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchHelper.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>

namespace dv::uno {

using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;

namespace {

class UnoFrame : public OfficeFrame {
public:
    explicit UnoFrame(Reference<css::frame::XFrame> frame) : frame(std::move(frame)) {}
    Reference<css::frame::XFrame> frame;
};

class UnoController : public OfficeController {
public:
    explicit UnoController(Reference<css::frame::XController> controller)
        : m_controller(std::move(controller))
    {
    }

    std::shared_ptr<OfficeFrame> getFrame() override
    {
        return unoCall([&] {
            Reference<css::frame::XFrame> frame = m_controller->getFrame();
            if (!frame.is())
                throw Failure(err::ObjectRequired, "The document has no frame");
            return std::make_shared<UnoFrame>(frame);
        });
    }

private:
    Reference<css::frame::XController> m_controller;
};

class UnoDocument : public OfficeDocument {
public:
    explicit UnoDocument(Reference<css::frame::XModel> model) : m_model(std::move(model)) {}

    std::shared_ptr<OfficeController> getCurrentController() override
    {
        return unoCall([&] {
            Reference<css::frame::XController> controller = m_model->getCurrentController();
            if (!controller.is())
                throw Failure(err::ObjectRequired, "The document has no controller");
            return std::make_shared<UnoController>(controller);
        });
    }

    void finishPastedDocument() override
    {
        unoCall([&] { restorePastedChanges(m_model); });
    }

private:
    Reference<css::frame::XModel> m_model;
};

class UnoDesktop : public OfficeDesktop {
public:
    explicit UnoDesktop(Reference<css::frame::XComponentLoader> loader)
        : m_loader(std::move(loader))
    {
    }

    std::shared_ptr<OfficeDocument> loadComponentFromURL(const std::string& url,
                                                         const std::string& target,
                                                         short searchFlags) override
    {
        return unoCall([&] {
            Reference<css::lang::XComponent> component =
                m_loader->loadComponentFromURL(fromUtf8(url), fromUtf8(target), searchFlags,
                                               Sequence<css::beans::PropertyValue>());
            if (!component.is())
                throw Failure(err::AutomationError, "The office could not create " + url);
            return std::make_shared<UnoDocument>(
                Reference<css::frame::XModel>(component, UNO_QUERY_THROW));
        });
    }

private:
    Reference<css::frame::XComponentLoader> m_loader;
};

class UnoDispatcher : public OfficeDispatcher {
public:
    explicit UnoDispatcher(Reference<css::frame::XDispatchHelper> helper)
        : m_helper(std::move(helper))
    {
    }

    void executeDispatch(OfficeFrame& frame, const std::string& command, const std::string& target,
                         short searchFlags) override
    {
        auto* unoFrame = dynamic_cast<UnoFrame*>(&frame);
        if (!unoFrame)
            throw Failure(err::ObjectRequired, "Object required");
        unoCall([&] {
            Reference<css::frame::XDispatchProvider> provider(unoFrame->frame, UNO_QUERY_THROW);
            m_helper->executeDispatch(provider, fromUtf8(command), fromUtf8(target), searchFlags,
                                      Sequence<css::beans::PropertyValue>());
        });
    }

private:
    Reference<css::frame::XDispatchHelper> m_helper;
};

class UnoServiceManager : public OfficeServiceManager {
public:
    explicit UnoServiceManager(Reference<css::uno::XComponentContext> context)
        : m_context(std::move(context))
    {
    }

    std::shared_ptr<OfficeDesktop> createDesktop() override
    {
        return unoCall([&] {
            return std::make_shared<UnoDesktop>(Reference<css::frame::XComponentLoader>(
                create("com.sun.star.frame.Desktop"), UNO_QUERY_THROW));
        });
    }

    std::shared_ptr<OfficeDispatcher> createDispatchHelper() override
    {
        return unoCall([&] {
            return std::make_shared<UnoDispatcher>(Reference<css::frame::XDispatchHelper>(
                create("com.sun.star.frame.DispatchHelper"), UNO_QUERY_THROW));
        });
    }

private:
    Reference<css::uno::XInterface> create(const char* service)
    {
        Reference<css::uno::XInterface> instance =
            m_context->getServiceManager()->createInstanceWithContext(
                rtl::OUString::createFromAscii(service), m_context);
        if (!instance.is())
            throw Failure(err::CannotCreateObject,
                          std::string("The office cannot create ") + service);
        return instance;
    }

    Reference<css::uno::XComponentContext> m_context;
};

} // namespace

UnoOffice::UnoOffice(std::shared_ptr<OfficeConnection> connection)
    : m_connection(std::move(connection))
{
}

std::shared_ptr<OfficeServiceManager> UnoOffice::createServiceManager()
{
    return std::make_shared<UnoServiceManager>(m_connection->context());
}

} // namespace dv::uno
