#include "model/calculation_result.h"

namespace veltrano {

std::string_view MethodName(Method method) { return method == Method::Precise ? "precise" : "classic"; }

std::optional<Method> MethodFromName(std::string_view name) {
  if (name == "classic") return Method::Classic;
  if (name == "precise") return Method::Precise;
  return std::nullopt;
}

}  // namespace veltrano
