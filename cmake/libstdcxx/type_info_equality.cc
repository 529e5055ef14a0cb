// Every program holds libstdc++'s inline std::type_info::operator== as a
// function of its own, even where none of its code compares type_info: the
// library's members that call it find it here, since the library's own
// out-of-line copy is renamed away (cmake/libstdcxx_windows.cmake).
#include <typeinfo>

namespace {

[[gnu::used]] bool (std::type_info::*const kTypeInfoEquality)(const std::type_info&) const noexcept =
    &std::type_info::operator==;

}  // namespace
