// SPDX-License-Identifier: Apache-2.0
#include "command.h"

#include <CLI/CLI.hpp>

namespace colorphrase::tools {

// Null until a derived constructor has stored its subcommand.
bool command::parsed() const { return app_ != nullptr && app_->parsed(); }

}  // namespace colorphrase::tools
