// The table that a failed call's code is read in: that of its numbering.
#include "platform/system_error.hpp"

namespace orvantis {

SystemCondition condition_of(const SysResult& result) {
  return result.domain == ErrorDomain::WINDOWS ? windows_error_condition(result.error)
                                               : errno_condition(result.error);
}

bool is_interruption(const SysResult& result) {
  return result.failed() && condition_of(result) == SystemCondition::INTERRUPTED;
}

bool is_copy_unavailable(const SysResult& result) {
  return result.domain == ErrorDomain::WINDOWS ? windows_copy_unavailable(result.error)
                                               : errno_copy_unavailable(result.error);
}

}  // namespace orvantis
