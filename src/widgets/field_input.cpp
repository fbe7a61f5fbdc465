#include "widgets/field_input.h"

namespace gw {

std::string FieldInput(Door&, const std::string&, int, int, int) { return {}; }

}  // namespace gw
