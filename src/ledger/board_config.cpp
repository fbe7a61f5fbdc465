#include "ledger/board_config.h"

namespace gw {

BoardConfig ReadBoardConfig(Platform&, const std::string&) { return {}; }

}  // namespace gw
