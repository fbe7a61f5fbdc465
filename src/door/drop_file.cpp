#include "door/drop_file.h"

namespace gw {

CallerInfo ReadDropFile(Platform&, const std::string&, DropFileKind*) { return {}; }
std::string ProperCase(const std::string& name) { return name; }
int FEXIST(const std::string&) { return 0; }

}  // namespace gw
