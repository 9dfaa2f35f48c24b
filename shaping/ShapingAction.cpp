// The one entry point of the shaping code, as the office component and the
// program's own fallback both call it: named values in, named values out,
// nothing thrown.

#include "shaping/Shaping.h"

#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <cppuhelper/exc_hlp.hxx>

#include <exception>
#include <initializer_list>
#include <map>

namespace dv::shaping {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;

namespace {

// The SDK's Sequence has no list constructor outside the office's own code.
css::uno::Sequence<css::beans::NamedValue>
namedValues(std::initializer_list<css::beans::NamedValue> values)
{
    return css::uno::Sequence<css::beans::NamedValue>(values.begin(),
                                                      static_cast<sal_Int32>(values.size()));
}

class Arguments {
public:
    explicit Arguments(const Sequence<css::beans::NamedValue>& values)
    {
        for (const auto& value : values)
            m_values[value.Name] = value.Value;
    }

    template <class T>
    T get(const char* name) const
    {
        T value{};
        if (auto found = m_values.find(rtl::OUString::createFromAscii(name));
            found != m_values.end())
            found->second >>= value;
        return value;
    }

    Reference<css::frame::XModel> model(const char* name) const
    {
        return get<Reference<css::frame::XModel>>(name);
    }

private:
    std::map<rtl::OUString, Any> m_values;
};

css::beans::NamedValue named(const char* name, const Any& value)
{
    return css::beans::NamedValue(rtl::OUString::createFromAscii(name), value);
}

Sequence<css::beans::NamedValue> failure(const rtl::OUString& message, const char* kind)
{
    return namedValues({named("Error", Any(message)),
                        named("ErrorKind", Any(rtl::OUString::createFromAscii(kind)))});
}

JoinOptions joinOf(const Arguments& arguments)
{
    JoinOptions join;
    join.between = static_cast<Between>(arguments.get<sal_Int32>("Between"));
    join.bookmarks = arguments.get<bool>("Bookmarks");
    join.contents = arguments.get<bool>("Contents");
    join.keepFieldValues = arguments.get<bool>("KeepFieldValues");
    join.firstOfMerge = arguments.get<bool>("FirstOfMerge");
    join.bookmarkName = arguments.get<rtl::OUString>("BookmarkName");
    join.fileName = arguments.get<rtl::OUString>("FileName");
    join.keepMarks = arguments.get<bool>("KeepMarks");
    return join;
}

Sequence<css::beans::NamedValue> run(const Arguments& arguments)
{
    const rtl::OUString action = arguments.get<rtl::OUString>("Action");
    if (action == "version")
        return namedValues({named("Version", Any(kShapingVersion))});
    const Reference<css::frame::XModel> merged = arguments.model("Merged");
    if (action == "prepare") {
        const Reference<css::frame::XModel> source = arguments.model("Source");
        if (!source.is())
            throw css::uno::RuntimeException("no document to prepare");
        const PrepareResult result =
            prepareCopy(source, merged, arguments.get<rtl::OUString>("Tag"), joinOf(arguments));
        Sequence<rtl::OUString> lost(result.lost.data(),
                                     static_cast<sal_Int32>(result.lost.size()));
        return namedValues({named("Lost", Any(lost))});
    }
    if (!merged.is())
        throw css::uno::RuntimeException("no merged document");
    if (action == "mergeFile") {
        const MergeFileResult result =
            mergeFile(arguments.get<Reference<css::uno::XComponentContext>>("Office"), merged,
                      arguments.get<rtl::OUString>("Url"),
                      arguments.get<Sequence<css::beans::PropertyValue>>("LoadArguments"),
                      arguments.get<bool>("RefuseTextImport"), arguments.get<rtl::OUString>("Tag"),
                      joinOf(arguments));
        Sequence<rtl::OUString> lost(result.lost.data(),
                                     static_cast<sal_Int32>(result.lost.size()));
        return namedValues({named("Refused", Any(result.refused)), named("Lost", Any(lost)),
                            named("Restored", Any(static_cast<sal_Int32>(result.restored)))});
    }
    if (action == "mergeShare") {
        const std::vector<rtl::OUString> lost =
            mergeShare(arguments.get<Reference<css::uno::XComponentContext>>("Office"), merged,
                       arguments.get<rtl::OUString>("Url"),
                       arguments.get<Sequence<css::beans::PropertyValue>>("LoadArguments"),
                       static_cast<Between>(arguments.get<sal_Int32>("Between")));
        return namedValues({named("Lost", Any(Sequence<rtl::OUString>(
                                              lost.data(), static_cast<sal_Int32>(lost.size()))))});
    }
    if (action == "finishPaste")
        return namedValues({named("Restored", Any(static_cast<sal_Int32>(finishPaste(merged))))});
    if (action == "finishMerge")
        finishMerge(merged);
    else if (action == "insertContents")
        insertContentsIndex(merged);
    else if (action == "updateContents")
        updateContentsIndexes(merged);
    else
        throw css::uno::RuntimeException("unknown shaping action " + action);
    return {};
}

} // namespace

Sequence<css::beans::NamedValue>
runShapingAction(const Sequence<css::beans::NamedValue>& arguments) noexcept
{
    try {
        return run(Arguments(arguments));
    } catch (const css::lang::DisposedException& e) {
        return failure(e.Message, "disposed");
    } catch (const css::uno::RuntimeException& e) {
        return failure(e.Message, "runtime");
    } catch (const css::uno::Exception& e) {
        return failure(e.Message.isEmpty() ? cppu::getCaughtException().getValueTypeName()
                                           : e.Message,
                       "other");
    } catch (const std::exception& e) {
        return failure(rtl::OUString::createFromAscii(e.what()), "other");
    } catch (...) {
        return failure("unknown failure while shaping", "other");
    }
}

void throwIfFailed(const Sequence<css::beans::NamedValue>& result)
{
    rtl::OUString message;
    rtl::OUString kind;
    bool failed = false;
    for (const auto& value : result) {
        if (value.Name == "Error") {
            failed = true;
            value.Value >>= message;
        } else if (value.Name == "ErrorKind") {
            value.Value >>= kind;
        }
    }
    if (!failed)
        return;
    if (kind == "disposed")
        throw css::lang::DisposedException(message);
    throw css::uno::RuntimeException(message);
}

} // namespace dv::shaping
